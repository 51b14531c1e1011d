/*
 * Computes where the program looks for plug-ins. plugins.ini is used from beside the executable if
 * that file exists, and otherwise from the data path relative to the executable. Plug-ins are
 * searched in the executable's folder and in the library path relative to it.
 */
#include "app/PluginPlaces.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#ifndef QUILLORY_DATA_FROM_BIN
#define QUILLORY_DATA_FROM_BIN "../share/quillory"
#endif
#ifndef QUILLORY_PLUGINS_FROM_BIN
#define QUILLORY_PLUGINS_FROM_BIN "../lib/quillory"
#endif

namespace PluginPlaces {

PluginHost::Places forProgram() {
    const QString program = Paths::executableFolder();
    PluginHost::Places places;
    places.iniFile = program + QStringLiteral("plugins.ini");
    if (!QFileInfo(places.iniFile).isFile()) {
        places.iniFile = QDir::cleanPath(program + QStringLiteral(QUILLORY_DATA_FROM_BIN)) +
                         QStringLiteral("/plugins.ini");
    }
    places.folders = {QDir::cleanPath(program),
                      QDir::cleanPath(program + QStringLiteral(QUILLORY_PLUGINS_FROM_BIN))};
    return places;
}

} // namespace PluginPlaces
