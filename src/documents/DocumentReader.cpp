#include "documents/DocumentReader.h"

#include "documents/TextDecoder.h"
#include "platform/NativeNames.h"

#include <QFile>
#include <QFileInfo>
#include <new>

namespace DocumentReader {

namespace {

// One part of a file, read through a handle of its own so that parts can be
// read on several threads at once.
class FileSource : public TextDecoder::ByteSource {
public:
    FileSource(const QString& name, qint64 begin, qint64 end) : left_(end - begin) {
        ok_ = NativeNames::openForReading(file_, name) && file_.seek(begin);
    }
    bool ok() const { return ok_; }
    qint64 read(char* into, qint64 max) override {
        const qint64 n = file_.read(into, std::min(max, left_));
        if (n > 0)
            left_ -= n;
        return n;
    }

private:
    QFile file_;
    qint64 left_;
    bool ok_ = false;
};

} // namespace

bool notAFile(const QString& fileName) {
    // Opening a pipe without a writer blocks, and a device such as /dev/zero
    // never ends.
    const QFileInfo info(fileName);
    return info.exists() && !info.isFile() && !info.isDir();
}

Result read(const QString& fileName, const QString& encoding) {
    Result result;
    QFile file;
    if (QFileInfo(fileName).isDir())
        return result;
    if (notAFile(fileName)) {
        result.status = Status::NotAFile;
        return result;
    }
    if (!NativeNames::openForReading(file, fileName))
        return result;
    const qint64 size = file.size();
    file.close();
    if (size >= MaxFileSize) {
        result.status = Status::TooLarge;
        return result;
    }
    const TextDecoder::SourceFactory open = [&fileName](qint64 begin, qint64 end) {
        auto src = std::make_unique<FileSource>(fileName, begin, end);
        return src->ok() ? std::move(src) : nullptr;
    };
    try {
        std::optional<QString> text =
            TextDecoder::decode(open, size, 0, encoding, &result.encoding);
        if (!text)
            return result;
        result.text = std::move(*text);
    } catch (const std::bad_alloc&) {
        result.status = Status::TooLarge;
        result.text.clear();
        return result;
    }
    result.status = Status::Ok;
    return result;
}

} // namespace DocumentReader
