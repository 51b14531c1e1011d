#pragma once

#include <QString>
#include <utility>

// What stopped a statement on data.dat, or the opening of the file: the
// message and SQLite's primary result code (0 when the failure did not come
// from SQLite). It comes back to the command inside a DbResult, never thrown.
class DatabaseError {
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

    explicit DatabaseError(QString message, int code = 0)
        : message_(std::move(message)), code_(code) {}

    // SQLite's message with the statement, or the reader's own Chinese one;
    // for logs. The reader is shown readerText().
    const QString& message() const { return message_; }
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
    QString message_;
    int code_ = 0;
};
