#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One entry of a file dialog's list of types: the caption the reader sees,
// as written ("文本文件(*.txt)"), and the name patterns of the files it
// shows ("*.txt").
struct FileFilter {
    QString caption;
    QStringList patterns;

    friend bool operator==(const FileFilter& a, const FileFilter& b) {
        return a.caption == b.caption && a.patterns == b.patterns;
    }
    friend bool operator!=(const FileFilter& a, const FileFilter& b) { return !(a == b); }
};

// The filters in Qt's form, "caption (patterns);;...".
QString qtFilter(const QList<FileFilter>& filters);
