#pragma once

#include <QString>

// What the reader is told when a book opens, or cannot be opened.
namespace OpeningMessages {

QString readErrorText();
QString notAFileText(const QString& fileName);
QString tooLargeText();
// When the book's record cannot be read or made.
QString openFailedText(const QString& cause);
// The status line when the stored place lies past the end of the file.
QString changedFileText();
// A file of a plug-in's format that no plug-in converted.
QString unconvertedText();
// A plug-in (its library file) returned a name that is no regular file.
QString pluginResultText(const QString& plugin, const QString& converted);
// The status line once the book `name` shows, read in `encoding` (an
// EncodingDetector id).
QString openedText(const QString& name, const QString& encoding);

} // namespace OpeningMessages
