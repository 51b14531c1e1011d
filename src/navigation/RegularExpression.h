#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

// One match: its text and the zero-based offset of its first character in
// the searched text, in UTF-16 code units (the match at offset k begins at
// character position k + 1).
struct Match {
    QString value;
    int firstIndex = 0;
};

// A match as one line of text: its line end goes, and a match that spans
// lines shows them joined by blanks.
QString matchOnOneLine(QString text);

// The matches of one search, in text order, not overlapping. Only offsets
// and lengths are kept; a match's text is cut from the searched text (shared,
// not copied) when asked for, so that a pattern matching millions of times
// costs eight bytes a match.
class MatchList {
public:
    MatchList() = default;
    explicit MatchList(const QString& text) : text_(text) {}

    int count() const { return int(spans_.size()); }
    bool isEmpty() const { return spans_.isEmpty(); }
    int firstIndex(int i) const { return spans_.at(i).first; }
    int length(int i) const { return spans_.at(i).length; }
    QString value(int i) const { return text_.mid(spans_.at(i).first, spans_.at(i).length); }
    // The same, without a copy; valid while the list lives.
    QStringView view(int i) const {
        return QStringView(text_).mid(spans_.at(i).first, spans_.at(i).length);
    }
    Match at(int i) const { return {value(i), firstIndex(i)}; }

    void append(int firstIndex, int length) { spans_.append({firstIndex, length}); }
    void removeAt(int i) { spans_.removeAt(i); }
    void clear() { spans_.clear(); }

private:
    struct Span {
        int first;
        int length;
    };
    QString text_;
    QList<Span> spans_;
};

// The regular expressions of find and of the table of contents: global,
// case-insensitive matching over a book's text.
//
// Patterns are written for text whose lines end in a line feed, and our text
// ends its lines in CR (a file with bare LF line ends) or CR LF. So that a
// pattern means the same on both, it is run under these rules:
//  - "." never matches CR or LF: ".*" stays within its line whichever line
//    end the file had;
//  - "\n" outside a class, and "\r\n", match one line end of either kind
//    (CR LF, CR or LF), taken whole;
//  - "\n" inside a class stands for both CR and LF ("[^\n]" is "not a line
//    end");
//  - "^" and "$" mean the start and the end of the text unless the pattern
//    turns multi-line mode on with "(?m)", when they also match at every line
//    end of either kind.
// Zero-length matches are dropped: they can be neither shown nor jumped to,
// and an empty pattern would otherwise match at every character.
class RegularExpression {
public:
    // Sets the pattern and compiles it. False when the engine rejects it;
    // errorText() then names the problem.
    bool setPattern(const QString& pattern);
    QString pattern() const { return pattern_; }
    bool isValid() const { return regex_.isValid(); }
    // A message for the reader, in Chinese, naming the problem and where in
    // the pattern it is; empty while the pattern is valid.
    QString errorText() const;

    // All matches over `text`, in one call. The text may hold unpaired
    // surrogates (a damaged file): they match as U+FFFD would.
    MatchList execute(const QString& text) const;

    // The pattern given to the engine for `pattern`, and for each of its
    // characters the index of the pattern character it came from.
    static QString enginePattern(const QString& pattern, QList<int>* origins = nullptr);

private:
    friend class MatchScan;
    QString pattern_;
    QList<int> origins_;
    QRegularExpression regex_;
};

// Finds the matches of a pattern over a text a slice at a time, so that a
// window can keep painting and take a cancel while a long text is searched.
class MatchScan {
public:
    // `re` must be valid; the scan keeps its own copy of both.
    MatchScan(const RegularExpression& re, const QString& text);

    // Goes on finding matches for about `budgetMs` milliseconds (at least one
    // match is looked for). True once the whole text has been searched.
    bool run(int budgetMs);
    bool isFinished() const { return finished_; }
    // The matches found so far.
    const MatchList& matches() const { return matches_; }
    MatchList& matches() { return matches_; }

private:
    QRegularExpression regex_;
    QString subject_;
    QRegularExpressionMatchIterator it_;
    MatchList matches_;
    bool finished_ = false;
};
