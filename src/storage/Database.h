#pragma once

#include "storage/DbResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

struct sqlite3;

// One row of a result, its values read by column name.
class Row {
public:
    Row(QStringList names, QList<QVariant> values)
        : names_(std::move(names)), values_(std::move(values)) {}

    bool contains(const QString& column) const { return names_.contains(column); }
    bool isNull(const QString& column) const { return !value(column).isValid(); }
    QVariant value(const QString& column) const;
    // NULL or a missing column read as an empty text.
    QString text(const QString& column) const;
    // Integers as they are, reals truncated, texts parsed; `fallback` for a
    // NULL, a missing column or a text that is no number.
    qint64 integer(const QString& column, qint64 fallback = 0) const;
    // 0 is false, any other number true; `fallback` as for integer().
    bool boolean(const QString& column, bool fallback = false) const;

private:
    QStringList names_;
    QList<QVariant> values_;
};

// The connection to data.dat. Statement text, column names and every text
// value travel as GB18030 (GBK) bytes, so the file keeps the layout of the
// Windows reader: its Chinese column names and stored texts are GBK.
//
// Values are bound to "?" placeholders in order: QString as text, integers
// and booleans as integers, an invalid QVariant as NULL. Every text that
// comes from outside (file and folder names, fonts, captions, authors,
// paths) is bound, never pasted into the statement.
//
// Nothing here throws: opening and every statement give back a DbResult
// that carries the DatabaseError when they fail.
class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the file, creating it when missing. Another process writing the
    // file makes a statement wait up to two seconds before it fails. A file
    // replaced on disk since (a copy moved over it) is opened anew before
    // the next statement; one moved away fails it (DatabaseError::Gone).
    DbResult<> open(const QString& path);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // How long a statement waits for another process's lock before it fails
    // (2 s unless set).
    void setBusyTimeout(int milliseconds);
    QString path() const { return path_; }

    // Runs one statement. A closed connection opens itself again first.
    DbResult<> execute(const QString& sql, const QVariantList& params = {});
    DbResult<QList<Row>> select(const QString& sql, const QVariantList& params = {});
    qint64 lastInsertId() const;

private:
    DbResult<QList<Row>> run(const QString& sql, const QVariantList& params, bool wantRows);
    DbResult<> ensureOpen();
    QString lastError() const;
    // The error of the statement that just failed.
    DatabaseError failure(const QString& sqlText) const;

    // True when the path now names another file than the one open (a copy
    // moved over it); an error when nothing is there any more.
    DbResult<bool> replacedOnDisk() const;

    sqlite3* db_ = nullptr;
    QString path_;
    QByteArray nativePath_; // path_ as the file system names it
    // The open file's device and inode, to see it replaced.
    std::pair<quint64, quint64> identity_{0, 0};
    // A lock held elsewhere is waited for this long, then reported; the
    // caller offers to try again.
    int busyTimeout_ = 2000;
};
