#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Which legacy encoding a text file without a byte-order mark is written in,
// and the names the reader uses for encodings.
//
// An encoding is named by an id: "GB18030", "BIG5", "UTF-8", "UTF-16LE",
// "UTF-16BE" (the ones a reader can choose), and "EUC-TW", "SHIFT_JIS",
// "EUC-JP", "EUC-KR" (found by detection only). Ids are stored in data.dat.
namespace EncodingDetector {

// How much of the start of a file detection looks at.
constexpr qint64 SampleSize = 256 * 1024;

// The encoding of a file that is not UTF-8, from the first bytes of the file:
// GB18030 unless the sample is clearly in another encoding this system can
// decode. A sample with too little non-ASCII text to tell stays GB18030, and
// so does one the other encoding would decode with errors.
QString detectLegacy(const QByteArray& sample);

// "UTF-16LE" or "UTF-16BE" for the start of a file in UTF-16 without a
// byte-order mark, else an empty text. Text in any other encoding holds no
// zero byte; UTF-16 has one in every unit of ASCII (a line end, a space), all
// on the same side, and its units are letters, CJK characters and
// punctuation rather than the scatter of binary data.
QString utf16WithoutMark(const QByteArray& sample);

// The iconv name of an id (Big5 is decoded as Big5-HKSCS, which also holds
// the characters most Big5 files use beyond the base set).
const char* iconvName(const QString& id);
// The id as this system spells it, whatever the case of `id` ("utf-16le"
// stored by hand or by another reader); empty for an unknown id.
QString canonicalId(const QString& id);
// Whether `id` names an encoding this system can decode.
bool isKnown(const QString& id);
// The id as the status line shows it.
QString displayName(const QString& id);
// Whether a file in `id` can be cut just after any byte 0A (a line feed in
// every encoding but UTF-16) and its parts decoded apart.
bool splitsAtLineFeed(const QString& id);

struct Choice {
    QString id; // empty: detect
    QString caption;
};
// What the reader can choose from, in menu order.
QList<Choice> choices();

} // namespace EncodingDetector
