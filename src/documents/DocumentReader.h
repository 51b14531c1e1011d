#pragma once

#include <QString>

// Reads a text file whole and decodes it into the book's text.
namespace DocumentReader {

enum class Status {
    Ok,
    CannotRead, // missing, no permission, a folder, or a read error
    TooLarge,   // the file or its text cannot be held (positions are 32-bit)
    NotAFile,   // a pipe, device or socket: reading it could block or never end
};

struct Result {
    Status status = Status::CannotRead;
    QString text;
    // The id of the encoding the text was read in (EncodingDetector).
    QString encoding;
};

// Files of this many bytes or more are refused: positions in the book are
// 32-bit signed numbers.
constexpr qint64 MaxFileSize = 0x7FFFFFFF;

// Whether `fileName` exists and is neither a regular file nor a folder: a
// pipe, a device or a socket, which is refused before anything opens it.
bool notAFile(const QString& fileName);

// One read of the whole file into one buffer, one decoding pass. `encoding`
// is the id of an encoding to read the file in, empty to detect it.
Result read(const QString& fileName, const QString& encoding = QString());

} // namespace DocumentReader
