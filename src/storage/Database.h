#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

struct sqlite3;

// A failed statement. what() is UTF-8. code() is SQLite's primary result
// code (0 when the failure did not come from SQLite).
class DatabaseError : public std::runtime_error {
public:
    // SQLite's code for a damaged file.
    static constexpr int Corrupt = 11;
    explicit DatabaseError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), code_(code) {}
    int code() const { return code_; }
    // The file is no database, or its pages are damaged: no statement will
    // succeed on it, unlike a busy or read-only file.
    bool damaged() const;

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
    // file makes a statement wait up to five seconds before it fails.
    void open(const QString& path);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // How long a statement waits for another process's lock before it fails
    // (5 s from open).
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

    sqlite3* db_ = nullptr;
    QString path_;
};
