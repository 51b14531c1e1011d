#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The book's text saved under another name ("文件另存为").
//
// The file is the text line by line, every line ended by CR LF (the last one
// too), in GB18030 without a byte-order mark. A line ends at CR LF, at a CR
// alone or at an LF alone; a text without characters is an empty file.
// GB18030 holds every Unicode character, so nothing is lost, and a Windows
// reader with the GBK code page reads the file the same wherever GBK can.
namespace SavedText {

// The bytes of the saved file.
QByteArray encode(QStringView text);

// Writes the saved file to `fileName`, creating or replacing it. The bytes
// go to a temporary file in the same folder first, which replaces the target
// only once all of them are written: after a failure an existing file of
// that name is as it was. Returns an empty string on success, else what went
// wrong, in Chinese, to show to the reader.
QString save(QStringView text, const QString& fileName);

} // namespace SavedText
