#pragma once

#include <QString>

// How the reader treats file names.
//
// File names on this system are case-sensitive: a file is always opened, and
// its book identified, by its name exactly as the file system spells it. Only
// where a name is matched against a pattern is a lower-cased copy used, and
// then only the ASCII letters A to Z are lowered.
namespace FileNames {

// The name under which a file is opened and its book is kept: the name as
// given, unchanged.
inline QString bookName(const QString& fileName) {
    return fileName;
}

// A copy for matching against patterns (A-Z lowered, nothing else).
QString matchKey(const QString& fileName);

// The file part of a name, without its folder.
QString filePart(const QString& fileName);

// A name given on the command line or stored in settings, without the
// blanks and control characters around it.
QString trimmed(const QString& name);

// A name relative to the current folder made into a full one (without "."
// and ".." parts), so that a book keeps one name however it was reached. Full
// names and the empty name come back unchanged.
QString absolute(const QString& name);

} // namespace FileNames
