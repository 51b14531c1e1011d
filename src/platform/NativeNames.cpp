/*
 * Converts between file names as raw bytes and QStrings without losing bytes that are not UTF-8.
 * fromNative decodes runs of well-formed UTF-8 found by sequenceLength and writes each other byte
 * as \xHH. toNative reverses this unless the name exists as written. openForReading and fileNames
 * use toNative to reach the file system through POSIX calls with the exact bytes.
 */
#include "platform/NativeNames.h"

#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NativeNames {

namespace {

// The length of the well-formed UTF-8 sequence at `p`, 0 when there is none.
int sequenceLength(const unsigned char* p, qsizetype left) {
    const unsigned char b = p[0];
    int n;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0)
            low = 0xA0; // overlong
        if (b == 0xED)
            high = 0x9F; // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            low = 0x90;
        if (b == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // Only the second byte has a range that depends on the lead byte; later bytes just need to be
    // continuation bytes. The left check keeps a sequence cut off at the end from reading past the
    // buffer.
    if (left < n || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < n; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return n;
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

QString fromNative(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    QString name;
    qsizetype plain = 0; // start of the run of well-formed bytes
    // Example: bytes 61 C4 62. The 61 is one byte. C4 gives 0 because 62 is no continuation byte,
    // so "a" is flushed, "\xC4" is appended and plain moves to 2. The final flush adds "b", giving
    // "a\xC4b".
    for (qsizetype i = 0; i < size;) {
        const int n = sequenceLength(p + i, size - i);
        if (n > 0) {
            i += n;
            continue;
        }
        name += QString::fromUtf8(bytes.constData() + plain, i - plain);
        // An undecodable byte is 80 to FF: always two digits.
        name += QStringLiteral("\\x") + QString::number(p[i], 16).toUpper();
        plain = ++i;
    }
    name += QString::fromUtf8(bytes.constData() + plain, size - plain);
    return name;
}

QByteArray toNative(const QString& name) {
    const QByteArray plain = name.toUtf8();
    // A real file whose name literally holds "\x" is taken as written, so no escape is expanded
    // for it.
    if (!name.contains(QLatin1String("\\x")) || QFile::exists(name))
        return plain;
    QByteArray bytes;
    qsizetype from = 0;
    for (qsizetype i = 0; i + 3 < name.size(); ++i) {
        if (name.at(i) != QLatin1Char('\\') || name.at(i + 1) != QLatin1Char('x'))
            continue;
        const int hi = hexValue(name.at(i + 2));
        const int lo = hexValue(name.at(i + 3));
        // A high digit below 8 or a non-hex digit leaves the text literal, so "\x41" stays as it
        // is. For "a\xC4b" the escape at index 1 gives byte C4, from becomes 5, and the digits are
        // skipped.
        if (hi < 8 || lo < 0)
            continue;
        bytes += name.mid(from, i - from).toUtf8();
        bytes += char(hi * 16 + lo);
        from = i + 4;
        i += 3;
    }
    bytes += name.mid(from).toUtf8();
    return bytes;
}

bool openForReading(QFile& file, const QString& name) {
    const QByteArray bytes = toNative(name);
    if (bytes == name.toUtf8()) {
        file.setFileName(name);
        return file.open(QIODevice::ReadOnly);
    }
    // The name differs from its UTF-8, so it carries escapes and its raw bytes are opened
    // directly. AutoCloseHandle makes the QFile close the descriptor; it is closed here only when
    // QFile refused it.
    const int fd = ::open(bytes.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

QStringList fileNames(const QString& folder) {
    // Not QDir: it decodes every name as UTF-8, so a GBK name arrives
    // damaged and leads to no file.
    QStringList names;
    const QByteArray path = toNative(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFile = entry->d_type == DT_REG;
        // DT_UNKNOWN comes from file systems that do not fill d_type. For a link, stat follows it,
        // so a link to a regular file is listed.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info;
            isFile = ::stat((path + '/' + name).constData(), &info) == 0 && S_ISREG(info.st_mode);
        }
        if (isFile)
            names << fromNative(name);
    }
    ::closedir(dir);
    return names;
}

} // namespace NativeNames
