#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Skins are Qt style sheets (.qss files) applied to the whole application,
// so every window, menu and message box takes them. The settings keep the
// path of the skin in use, or "0" for the built-in look (no style sheet).
//
// A skin may colour the page too, through two properties of the view,
// set in a rule for the view (object name "Read"):
//
//     ReadingView#Read { qproperty-skinPageColor: #1f2124; qproperty-skinTextColor: #c9c4b8; }
//
// While the skin is in use they stand in for the reader's own page and text
// colours on a plain-colour page; the reader's settings are not changed,
// and a page with a background picture keeps the reader's picture and text
// colour, chosen together. The built-in look leaves the page to the reader.
namespace SkinFile {

// The text the settings hold for the built-in look.
inline QString builtIn() {
    return QStringLiteral("0");
}

// A skin file read and checked: the style sheet, or why it cannot be one
// (a sentence in Chinese for the message box).
struct Loaded {
    QString sheet;
    QString problem;
    bool ok() const { return problem.isEmpty(); }
};

// The largest skin read, in bytes. The shipped skins are a few KB; Qt
// keeps many copies of a sheet's parsed rules, so a sheet of tens of MB
// costs gigabytes.
constexpr qint64 MaxBytes = 1024 * 1024;

// Reads the file at `path` (UTF-8, or GB18030 when it is not valid UTF-8)
// and checks it: a regular file of at most MaxBytes, not empty, no syntax
// fault found by syntaxProblem. Widgets it selects by the names they had in
// earlier versions are selected by their present names
// (SkinSelectors::withCurrentNames).
Loaded read(const QString& path);

// Faults that keep a text from being a style sheet: a comment or a quoted
// string left open, braces that do not pair. Empty when none is found, else
// what is wrong and on which line (1-based).
QString syntaxProblem(const QString& sheet);

// Makes `sheet` the application's style sheet when Qt's parser accepts it;
// otherwise the sheet in use stays and the result is false. (Qt only warns
// about a sheet it cannot parse, and then draws as if there were none.)
bool applyToApplication(const QString& sheet);

// What the reader is told when applyToApplication refuses a sheet.
QString refusedText();

// A skin as the chooser offers it. A skin names and describes itself in
// the comment it opens with:
//
//     /* 夜读
//      *
//      * 深色窗口和深色纸面，柔和的浅色文字，适合在夜里或暗处阅读。
//      *
//      * (anything else)
//      */
//
// The comment's first line is the name, its next paragraph the description.
struct Described {
    QString path;
    QString name;        // without that comment: the file's base name
    QString description; // may be empty
};

// Reads what the skin at `path` says of itself (UTF-8, or GB18030 when it
// is not valid UTF-8). A file that cannot be read is named after its file.
Described describe(const QString& path);

// The skins (*.qss) in `folders`, in file-name order; of files with the same
// name in several folders, the one in the earlier folder.
QList<Described> listed(const QStringList& folders);

// The folders skins are looked for in, those of them that exist: "skins"
// beside the executable (the build folder, a portable copy), then the
// installed data folder's "skins". `executableFolder` ends in "/".
QStringList folders(const QString& executableFolder);

} // namespace SkinFile
