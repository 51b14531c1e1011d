#include "documents/DocumentReader.h"

#include "documents/TextDecoder.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <new>

namespace DocumentReader {

Result read(const QString& fileName) {
    Result result;
    QFile file(fileName);
    if (QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadOnly))
        return result;

    const qint64 size = file.size();
    if (size >= MaxFileSize) {
        result.status = Status::TooLarge;
        return result;
    }
    try {
        QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
        qint64 got = 0;
        while (got < size) {
            const qint64 n = file.read(bytes.data() + got, size - got);
            if (n < 0)
                return result;
            if (n == 0)
                break; // the file shrank while being read
            got += n;
        }
        bytes.truncate(static_cast<qsizetype>(got));
        file.close();
        result.text = TextDecoder::decode(bytes);
    } catch (const std::bad_alloc&) {
        result.status = Status::TooLarge;
        result.text.clear();
        return result;
    }
    if (result.text.size() >= MaxFileSize) {
        result.status = Status::TooLarge;
        result.text.clear();
        return result;
    }
    result.status = Status::Ok;
    return result;
}

} // namespace DocumentReader
