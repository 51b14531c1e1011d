#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QFile;

// File names as the system hands them over: bytes, which on this system are
// meant to be UTF-8 but need not be (a GBK name unpacked from a Windows
// archive). A name that is not UTF-8 is kept as text with each byte that
// does not decode written "\xHH"; such a name reads well, is stored like any
// other, and still leads back to the file's bytes.
namespace NativeNames {

// The name for `bytes`: decoded UTF-8, undecodable bytes escaped.
QString fromNative(const QByteArray& bytes);
// The bytes of `name`. A name that exists as written is taken as written;
// otherwise its "\xHH" escapes (80 to FF) stand for their bytes.
QByteArray toNative(const QString& name);
// Opens `name` for reading into `file`, from its bytes when it carries
// escapes.
bool openForReading(QFile& file, const QString& name);
// The names of the files in `folder` (hidden ones too, no folders), each as
// fromNative gives it, in no particular order; empty when it cannot be read.
QStringList fileNames(const QString& folder);

} // namespace NativeNames
