#pragma once

#include "storage/DbResult.h"

#include <QString>

class Database;

// The three addresses of the help menu, kept as name/value rows of
// systeminfo2 ("updateInfoUrl", "downloadPageUrl", "helpPageUrl") beside the
// rows other parts of the reader keep there.
struct WebAddresses {
    // Lines of name=value naming the latest build ("id") and its version.
    QString updateInfoUrl = QStringLiteral("https://update.quillory.org/reader/version.txt");
    QString downloadPageUrl = QStringLiteral("https://quillory.org/download.php");
    // A web address, an absolute file name, or a name relative to the files
    // that come with the program (see Paths::shippedFile): the default is the
    // help page shipped with the reader.
    QString helpPageUrl = QStringLiteral("help/index.html");

    // Reads the three rows (names compared case-sensitively; a later row of
    // the same name overrides an earlier one, a NULL value keeps the
    // default). A name without a row gets one holding its default, each
    // insert guarded by itself. The error when systeminfo2 cannot be read.
    static DbResult<WebAddresses> load(Database& db);
};
