#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>

// The text a benchmark repeats into its large book: the whole novel of the
// shared corpus beside the project when there is one, otherwise the excerpt
// the repository carries under the same name. Says which on stdout.
inline QString novelSource(const char* relative) {
    const QString whole = QStringLiteral(QUILLORY_CORPUS_DIR "/") + QString::fromUtf8(relative);
    const QString source = QFile::exists(whole) ? whole
                                                : QStringLiteral(QUILLORY_TEST_DATA_DIR "/") +
                                                      QString::fromUtf8(relative);
    std::printf("source %s\n", QFile::encodeName(source).constData());
    return source;
}

// Writes whole copies of `source`, then the lines of one more copy that still
// fit, so the novel ends on a line end and holds no cut character.
inline bool makeNovel(const QString& source, const QString& path, qint64 target) {
    QFile in(source);
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray chunk = in.readAll();
    if (chunk.isEmpty())
        return false;
    qint64 written = 0;
    while (written + chunk.size() <= target) {
        if (out.write(chunk) != chunk.size())
            return false;
        written += chunk.size();
    }
    const QByteArray rest = chunk.left(target - written);
    return out.write(rest.left(rest.lastIndexOf('\n') + 1)) >= 0;
}
