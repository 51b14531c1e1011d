#pragma once

#include <QString>

// How marks are shown: menu captions and lines of the marks window, made from
// the book's text at the mark's position.
namespace MarkText {

// `excerpt` with every control code (below 32: tabs, line breaks) as a blank.
inline QString withBlanks(QString excerpt) {
    for (QChar& c : excerpt)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    return excerpt;
}

// "书签&n" and, for a set bookmark, a blank and the 10 characters of the text
// from `position`, with control characters shown as blanks. The "&" makes the
// digit the item's accelerator.
inline QString bookmarkCaption(int number, const QString& text, int position) {
    QString caption = QStringLiteral("书签&%1").arg(number);
    if (position < 0)
        return caption;
    QString excerpt = withBlanks(text.mid(qMax(0, position - 1), 10));
    // "&" in the book's text is shown, not taken as an accelerator.
    excerpt.replace(QLatin1Char('&'), QLatin1String("&&"));
    return caption + QLatin1Char(' ') + excerpt;
}

// The 20 characters of the text from `position`, control codes shown as
// blanks.
inline QString markLine(const QString& text, int position) {
    return withBlanks(text.mid(qMax(0, position - 1), 20));
}

} // namespace MarkText
