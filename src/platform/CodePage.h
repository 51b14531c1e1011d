#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The code page of stored text and of text files without a byte-order mark.
// GB18030 is a strict superset of GBK: every GBK byte sequence decodes the
// same, and GBK's user-defined codes become private-use characters.
namespace CodePage {

// Decodes GB18030 bytes. Malformed bytes become U+FFFD, one per byte, and
// decoding goes on; a truncated sequence at the end becomes one U+FFFD.
QString fromGb18030(const char* data, qsizetype size);
inline QString fromGb18030(const QByteArray& bytes) {
    return fromGb18030(bytes.constData(), bytes.size());
}

// Encodes text as GB18030. Unpaired surrogates, which have no encoding,
// become "?".
QByteArray toGb18030(QStringView text);

} // namespace CodePage
