/*
 * Opens a text file once, refusing folders, pipes, devices and files too large for 32-bit
 * positions, then gives the decoder a factory of byte sources, one per range, that all read the
 * same descriptor by position. read() chains the two: open, then one decoding pass over the whole
 * size, turning a failed decoding into CannotRead and exhausted memory into TooLarge. Each source
 * holds only the raw descriptor, so the OpenFile must stay open while its sources are read.
 */
#include "documents/DocumentReader.h"

#include "platform/NativeNames.h"

#include <QFileInfo>
#include <cerrno>
#include <new>
#include <unistd.h>

namespace DocumentReader {

namespace {

// One part of an open file, read by position so that the parts of one
// descriptor can be read on several threads at once.
class PartSource : public TextDecoder::ByteSource {
public:
    PartSource(int fd, qint64 begin, qint64 end) : fd_(fd), at_(begin), end_(end) {}
    qint64 read(char* into, qint64 max) override {
        // The read is clipped to what is left of the part: for a part 100..150 now at 140, a max
        // of 64 reads 10. Once the part is used up, or max is 0, it returns 0 as the end of data.
        const qint64 want = std::min(max, end_ - at_);
        if (want <= 0)
            return 0;
        ssize_t n;
        // pread leaves the descriptor's shared offset alone, so parts read on other threads do not
        // disturb one another. A call interrupted by a signal is retried.
        do {
            n = ::pread(fd_, into, static_cast<size_t>(want), static_cast<off_t>(at_));
        } while (n < 0 && errno == EINTR);
        if (n > 0)
            at_ += n;
        // A negative n, a read error, is passed on as it is; at_ moves only by the bytes actually
        // read.
        return n;
    }

private:
    int fd_;
    qint64 at_;
    qint64 end_;
};

} // namespace

bool notAFile(const QString& fileName) {
    // Opening a pipe without a writer blocks, and a device such as /dev/zero
    // never ends.
    const QFileInfo info(fileName);
    return info.exists() && !info.isFile() && !info.isDir();
}

Status OpenFile::open(const QString& fileName) {
    // Resetting first means a failed open leaves the object closed with size 0 rather than holding
    // the previous file.
    file_.close();
    size_ = 0;
    // A folder is reported as CannotRead, not as NotAFile.
    if (QFileInfo(fileName).isDir())
        return Status::CannotRead;
    if (notAFile(fileName))
        return Status::NotAFile;
    if (!NativeNames::openForReading(file_, fileName))
        return Status::CannotRead;
    size_ = file_.size();
    // A size equal to the limit is refused too. Closing the file makes handle() -1, so sources()
    // then yields only null sources.
    if (size_ >= MaxFileSize) {
        file_.close();
        return Status::TooLarge;
    }
    return Status::Ok;
}

TextDecoder::SourceFactory OpenFile::sources() const {
    // The descriptor is taken once, when the factory is made.
    const int fd = file_.handle();
    return [fd](qint64 begin, qint64 end) -> std::unique_ptr<TextDecoder::ByteSource> {
        if (fd < 0)
            return nullptr;
        return std::make_unique<PartSource>(fd, begin, end);
    };
}

Result read(const QString& fileName, const QString& encoding) {
    Result result;
    OpenFile file;
    result.status = file.open(fileName);
    if (result.status != Status::Ok)
        return result;
    // Preset so that every early return from decoding reports CannotRead.
    result.status = Status::CannotRead;
    try {
        std::optional<QString> text =
            TextDecoder::decode(file.sources(), file.size(), 0, encoding, &result.encoding);
        if (!text)
            return result;
        result.text = std::move(*text);
    } catch (const std::bad_alloc&) {
        // Text too large to hold in memory is reported like an oversized file, with no partial
        // text left behind.
        result.status = Status::TooLarge;
        result.text.clear();
        return result;
    }
    result.status = Status::Ok;
    return result;
}

} // namespace DocumentReader
