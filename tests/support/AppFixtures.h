#pragma once

// Fixtures the main-window tests share: book files, the command line and
// the test's own data.dat.

#include "platform/Paths.h"
#include "storage/Database.h"
#include "support/Checked.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// Writes `text` as UTF-8 into `dir`; returns the file's full name.
inline QString writeText(const QTemporaryDir& dir, const QString& name, const QString& text) {
    const QString path = dir.filePath(name);
    const QByteArray bytes = text.toUtf8();
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

inline QStringList argsFor(const QString& argument) {
    return {QStringLiteral("quillory"), argument};
}

// The data.dat of this test program (its data folder is a temporary one).
inline QString dataFile() {
    return Paths::dataFile();
}

// Rows of a statement run on data.dat over a connection of its own, or the
// error; for a test that waits until the file can be read.
inline DbResult<QList<Row>> tryQuery(const QString& sql, const QVariantList& params = {}) {
    Database db;
    if (const DbResult<> opened = db.open(dataFile()); !opened.ok())
        return opened.error();
    return db.select(sql, params);
}

// The rows; a statement that fails ends the test program.
inline QList<Row> query(const QString& sql, const QVariantList& params = {}) {
    DbResult<QList<Row>> rows = tryQuery(sql, params);
    if (!rows.ok())
        qFatal("%s: %s", qPrintable(sql), qPrintable(rows.error().message()));
    return std::move(rows).value();
}

// True once the program `process` runs has its own handler for signal
// `number` (Linux: the SigCgt mask of /proc/PID/status). A reader started
// by a test handles SIGTERM only from late in its start-up on; a test that
// ends it by signal waits for this first.
inline bool catchesSignal(const QProcess& process, int number) {
    QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (number - 1)) & 1;
    }
    return false;
}
