#pragma once

#include <QString>

namespace Paths {

// The data folder, "<XDG_DATA_HOME or ~/.local/share>/Quillory/", with the
// closing slash.
QString dataFolder();
// data.dat in the data folder: everything the reader keeps.
QString dataFile();
// The folder of the running executable, with the closing slash.
QString executableFolder();
// The full name of a file that comes with the program, `relative` to its
// data: beside the executable (a build folder or a portable copy), else in
// the installed share/quillory/. Empty when neither holds it.
QString shippedFile(const QString& relative);

} // namespace Paths
