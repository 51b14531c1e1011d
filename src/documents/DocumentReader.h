#pragma once

#include "documents/TextDecoder.h"

#include <QFile>
#include <QString>

// Reads a text file and decodes it into the book's text.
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

// A file opened once, whose bytes any number of threads read at once, each
// at its own place. The bytes stay those of the file that was opened even
// when the name is then deleted or given to another file.
class OpenFile {
public:
    // Refuses folders, pipes and devices, and files of MaxFileSize or more.
    Status open(const QString& fileName);
    qint64 size() const { return size_; }
    // Sources of parts of the file, for TextDecoder; valid while this object
    // is open.
    TextDecoder::SourceFactory sources() const;

private:
    QFile file_;
    qint64 size_ = 0;
};

// One read of the whole file, one decoding pass. `encoding` is the id of an
// encoding to read the file in, empty to detect it.
Result read(const QString& fileName, const QString& encoding = QString());

} // namespace DocumentReader
