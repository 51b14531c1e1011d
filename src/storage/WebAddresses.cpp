/*
 * Reads the help menu's three addresses from the name/value rows of systeminfo2. The kKeys table
 * pairs each stored name with a WebAddresses member, so one loop reads all three and a second adds
 * a row for each name that had none.
 */
#include "storage/WebAddresses.h"

#include "storage/Database.h"

#include <iterator>

namespace {

// A stored name and the member its value goes to.
struct Key {
    const char* name;
    QString WebAddresses::*field;
};
const Key kKeys[] = {
    {"UpdateInfoUrl", &WebAddresses::updateInfoUrl},
    {"DownloadPageUrl", &WebAddresses::downloadPageUrl},
    {"HelpPageUrl", &WebAddresses::helpPageUrl},
};

} // namespace

DbResult<WebAddresses> WebAddresses::load(Database& db) {
    const DbResult<QList<Row>> rows = db.select(QStringLiteral("select * from systeminfo2"));
    if (!rows.ok())
        return rows.error();
    WebAddresses addresses;
    // Records that a row exists even when its value is NULL, so such a name gets no new row.
    bool found[std::size(kKeys)] = {};
    const QString setname = QStringLiteral("setname");
    const QString value = QStringLiteral("value");
    for (const Row& r : rows.value()) {
        const QString name = r.text(setname);
        for (std::size_t i = 0; i < std::size(kKeys); ++i) {
            if (name != QLatin1String(kKeys[i].name))
                continue;
            found[i] = true;
            if (!r.isNull(value))
                addresses.*kKeys[i].field = r.text(value);
            break;
        }
    }
    // The field is still at its default here, so the new row stores that default.
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        if (found[i])
            continue;
        // A failure only loses the row: the default serves this run.
        static_cast<void>(
            db.execute(QStringLiteral("insert into systeminfo2(setname,value) values(?,?)"),
                       {QString::fromLatin1(kKeys[i].name), addresses.*kKeys[i].field}));
    }
    return addresses;
}
