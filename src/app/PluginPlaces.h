#pragma once

#include "documents/PluginHost.h"

namespace PluginPlaces {

// Where the running program finds plugins.ini and its plug-ins: beside the
// program (the build folder, a portable copy), else in an installed
// reader's data folder; plug-in names are relative to the program's folder
// or to an installed reader's library folder (lib/quillory/).
PluginHost::Places forProgram();

} // namespace PluginPlaces
