/*
 * Builds the absolute paths the program uses: the per-user data folder and data file, and the
 * lookup of shipped files beside the executable or in the install tree.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef QUILLORY_DATA_FROM_BIN
// This path is relative to the executable's folder; a build can define another one.
#define QUILLORY_DATA_FROM_BIN "../share/quillory"
#endif

namespace Paths {

QString dataFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base) + QStringLiteral("/Quillory/");
}

QString dataFile() {
    return dataFolder() + QStringLiteral("data.dat");
}

QString executableFolder() {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString shippedFile(const QString& relative) {
    const QString exe = executableFolder();
    for (const QString& candidate :
         {exe + relative, exe + QStringLiteral(QUILLORY_DATA_FROM_BIN "/") + relative}) {
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    }
    return QString();
}

} // namespace Paths
