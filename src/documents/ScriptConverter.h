#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Simplified and Traditional Chinese conversion of one line of text, for
// display only, through OpenCC's phrase-aware configurations s2t.json and
// t2s.json (头发 becomes 頭髮, 后来 後來, while 皇后 stays 皇后).
//
// A converted line always has as many UTF-16 code units as the line given, so
// that it draws in the place the layout gave the stored line. When a
// conversion of the whole line would change that number (a few hundred
// characters map onto characters beyond the BMP, and a phrase may map onto
// one of another length), the line is converted one character at a time
// instead, and a character whose own conversion would change the number
// stays as it is. Unpaired surrogates and characters OpenCC does not know
// (anything outside GBK included) come back unchanged.
//
// OpenCC itself is loaded, and each configuration opened, on first use and
// kept; one that cannot be opened (or a library that cannot be loaded) is
// not tried again, and its lines come back unchanged. The lines of
// the last few pages are remembered in each direction, so that drawing the
// same page again (pixel scrolling draws it every tick) converts nothing.
// Not copyable; use from one thread.
class ScriptConverter {
public:
    // Configuration names as OpenCC takes them: a bare name is looked for in
    // its data folder (/usr/share/opencc on Debian).
    explicit ScriptConverter(QByteArray toTraditionalConfig = QByteArrayLiteral("s2t.json"),
                             QByteArray toSimplifiedConfig = QByteArrayLiteral("t2s.json"));
    ~ScriptConverter();
    ScriptConverter(const ScriptConverter&) = delete;
    ScriptConverter& operator=(const ScriptConverter&) = delete;

    QString toTraditional(const QString& line);
    QString toSimplified(const QString& line);

private:
    // One configuration, opened lazily.
    class Direction {
    public:
        explicit Direction(QByteArray config) : config_(std::move(config)) {}
        ~Direction();
        Direction(const Direction&) = delete;
        Direction& operator=(const Direction&) = delete;
        QString convertLine(const QString& line);

    private:
        QString convertUnremembered(const QString& line);
        // Null when the configuration could not be opened.
        void* handle();
        // The UTF-16 text of OpenCC's conversion of `utf16`; `utf16` itself
        // when the conversion fails.
        QString convert(QStringView utf16);

        QByteArray config_;
        void* handle_ = nullptr;
        bool tried_ = false;
        // Stored line to shown line; emptied when full.
        QHash<QString, QString> recent_;
    };

    Direction toTraditional_;
    Direction toSimplified_;
};
