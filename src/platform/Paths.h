#pragma once

#include <QString>

namespace Paths {

// The data folder, "<XDG_DATA_HOME or ~/.local/share>/Quillory/", with the
// closing slash.
QString dataFolder();
// The folder of the running executable, with the closing slash.
QString executableFolder();

} // namespace Paths
