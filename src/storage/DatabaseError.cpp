/*
 * Turns an error code into the words a reader is shown: damaged() and cause() group SQLite's
 * primary codes, and readerText() builds the message from cause(), from a Chinese message_, or
 * from the bare code.
 */
#include "storage/DatabaseError.h"

bool DatabaseError::damaged() const {
    return code_ == Corrupt || code_ == NotADatabase;
}

QString DatabaseError::cause() const {
    switch (code_) {
    case Full:
        return QStringLiteral("磁盘已满");
    case ReadOnly:
    case Permission:
        return QStringLiteral("文件只读（文件或所在文件夹不允许写入）");
    case Busy:
    case Locked:
        return QStringLiteral("正被其它程序使用");
    case Corrupt:
    case NotADatabase:
        return QStringLiteral("已损坏");
    case CannotOpen:
        return QStringLiteral("无法打开（文件夹不存在或没有权限）");
    case IoError:
        return QStringLiteral("读写出错（磁盘或网络故障）");
    case Gone:
        return QStringLiteral("已被移走或删除");
    default:
        return QString();
    }
}

QString DatabaseError::readerText() const {
    const QString c = cause();
    if (!c.isEmpty())
        return QStringLiteral("数据文件 data.dat ") + c;
    // Messages of the reader's own (a missing table, say) are Chinese
    // already; SQLite's are English and mean nothing to a reader.
    for (const QChar ch : message_) {
        // The CJK Unified Ideographs block: one Chinese character is enough, so "数据库未打开" with code
        // 0 is shown as it is, while an English message with code 1 becomes the text with 错误码 1.
        if (ch.unicode() >= 0x4E00 && ch.unicode() <= 0x9FFF)
            return message_;
    }
    return QStringLiteral("数据文件 data.dat 出错（错误码 %1）").arg(code_);
}
