#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>
#include <utility>

struct sqlite3;

// A failed statement. what() is UTF-8. code() is SQLite's primary result
// code (0 when the failure did not come from SQLite).
class DatabaseError : public std::runtime_error {
public:
    // SQLite's codes the reader tells apart, and one of its own.
    static constexpr int Permission = 3;
    static constexpr int Busy = 5;
    static constexpr int Locked = 6;
    static constexpr int ReadOnly = 8;
    static constexpr int IoError = 10;
    static constexpr int Corrupt = 11;
    static constexpr int Full = 13;
    static constexpr int CannotOpen = 14;
    static constexpr int NotADatabase = 26;
    // The file was moved away or deleted while the reader had it open.
    static constexpr int Gone = 1000;
    explicit DatabaseError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), code_(code) {}
    int code() const { return code_; }
    // The file is no database, or its pages are damaged: no statement will
    // succeed on it, unlike a busy or read-only file.
    bool damaged() const;
    // The cause in the reader's words ("磁盘已满", "文件只读", ...), empty
    // for a failure these codes do not explain.
    QString cause() const;
    // What a message box or the status line says: "data.dat" and the cause,
    // or the message when it is already Chinese; never SQLite's English.
    QString readerText() const;

private:
    int code_ = 0;
};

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
    void open(const QString& path);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // How long a statement waits for another process's lock before it fails
    // (2 s unless set).
    void setBusyTimeout(int milliseconds);
    QString path() const { return path_; }

    // Runs one statement. A closed connection opens itself again first.
    void execute(const QString& sql, const QVariantList& params = {});
    QList<Row> select(const QString& sql, const QVariantList& params = {});
    qint64 lastInsertId() const;

private:
    QList<Row> run(const QString& sql, const QVariantList& params, bool wantRows);
    void ensureOpen();
    QString lastError() const;
    // The error of the statement that just failed.
    DatabaseError failure(const QString& sqlText) const;

    // True when the path now names another file than the one open (a copy
    // moved over it); throws when nothing is there any more.
    bool replacedOnDisk() const;

    sqlite3* db_ = nullptr;
    QString path_;
    QByteArray nativePath_; // path_ as the file system names it
    // The open file's device and inode, to see it replaced.
    std::pair<quint64, quint64> identity_{0, 0};
    // A lock held elsewhere is waited for this long, then reported; the
    // caller offers to try again.
    int busyTimeout_ = 2000;
};
