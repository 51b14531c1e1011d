/*
 * Helpers for file names: a key for matching patterns, the part after the last slash, trimming,
 * and turning a relative name into a full one.
 */
#include "documents/FileNames.h"

#include <QDir>

namespace FileNames {

QString matchKey(const QString& fileName) {
    QString key = fileName;
    for (QChar& c : key) {
        const char16_t u = c.unicode();
        // Only ASCII letters are lowered, so "Ä.TXT" becomes "Ä.txt".
        if (u >= u'A' && u <= u'Z')
            c = QChar(u + (u'a' - u'A'));
    }
    return key;
}

QString filePart(const QString& fileName) {
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? fileName : fileName.mid(slash + 1);
}

QString trimmed(const QString& name) {
    qsizetype begin = 0;
    qsizetype end = name.size();
    // Every code unit up to 32 counts as blank, spaces and controls alike: "\t a.txt\n" gives
    // "a.txt".
    while (begin < end && name.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && name.at(end - 1).unicode() <= 32)
        --end;
    return name.mid(begin, end - begin);
}

QString absolute(const QString& name) {
    if (name.isEmpty() || !QDir::isRelativePath(name))
        return name;
    // From /home/x, "../b/./c.txt" becomes "/home/b/c.txt".
    return QDir::cleanPath(QDir::current().absoluteFilePath(name));
}

} // namespace FileNames
