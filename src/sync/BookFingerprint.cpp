/*
 * Builds a book's fingerprint from its size and a SHA-256 over at most its first and last 64 KiB.
 * Any short read or failed seek gives nothing.
 */
#include "sync/BookFingerprint.h"

#include <QCryptographicHash>
#include <QFile>

namespace BookFingerprint {

namespace {
constexpr qint64 kEdge = 64 * 1024;
} // namespace

std::optional<QString> of(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QByteArray head = file.read(qMin(size, kEdge));
    if (head.size() != qMin(size, kEdge))
        return std::nullopt;
    hash.addData(head);
    // A file no longer than both edges is hashed once, whole.
    if (size > kEdge) {
        // The qMax keeps the tail clear of the head: a 100 KiB file gives tailStart 64 KiB and a
        // 36 KiB tail, and a 1 MiB file gives tailStart 960 KiB.
        const qint64 tailStart = qMax(kEdge, size - kEdge);
        if (!file.seek(tailStart))
            return std::nullopt;
        const QByteArray tail = file.read(size - tailStart);
        if (tail.size() != size - tailStart)
            return std::nullopt;
        hash.addData(tail);
    }
    // The digest is 64 hex digits and only the first 32 are kept, so a 1 MiB file gives "1048576-"
    // followed by 32 digits.
    return QStringLiteral("%1-%2").arg(size).arg(
        QString::fromLatin1(hash.result().toHex().left(32)));
}

} // namespace BookFingerprint
