#pragma once

#include "storage/DbResult.h"
#include "storage/SettingsRecord.h"

#include <QString>

class Database;

// The window's caption and bounds, kept in the settings row beside Sets.
struct WindowState {
    QString caption = QStringLiteral("羽页电子书阅读器");
    int left = 245;
    int top = 170;
    int height = 452;
    int width = 650;
    // The systeminfo row these came from; the settings go back to it.
    qint64 rowId = 1;
};

// Reading and writing the settings in data.dat: the row of systeminfo and
// the name/value rows of systeminfo2. A value of the wrong kind (NULL, a text
// that is no number, a font text with fewer than four fields) leaves that
// field at its default.
namespace SettingsStore {

// Reads the first systeminfo row into `settings` (every field but fileId,
// the margins and watchedFolder) and returns the caption and bounds stored with
// it, and the row's rowid. backgroundFile keeps the stored text even when no such
// file exists. A table without a row gets the default row, so that the exit
// has a row to store into. On a failure `settings` is left as it was.
DbResult<WindowState> loadSettings(Database& db, Sets& settings);

// Reads watchedFolder, the four margins and the switches punctuationRules,
// justified, collapseBlanks and rejoinLines from systeminfo2. Keys that are
// missing (or hold the markers "|" and -1) get their defaults in `settings`
// and a row of their own: watchedFolder '', each margin '0' and each switch
// '1', each insert guarded by itself. When the rows cannot be read,
// `settings` is left as it was.
DbResult<> loadNameValues(Database& db, Sets& settings);

// Writes the settings row (`window.rowId`) and the name/value rows.
// `chosenFileName` becomes 最后打开, followed by one blank. Stops at the
// first statement that fails and gives its error; later ones are skipped.
DbResult<> storeSettings(Database& db, const Sets& settings, const WindowState& window,
                         const QString& chosenFileName);

// Writes only pictureBackground into the settings row `rowId`.
DbResult<> storePictureBackground(Database& db, qint64 rowId, bool on);

} // namespace SettingsStore
