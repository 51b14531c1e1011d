#include "storage/ShortcutStore.h"

#include "storage/Database.h"

namespace ShortcutStore {

ShortcutTable::Values load(Database& db) {
    ShortcutTable::Values values = ShortcutTable::defaultValues();
    for (int id = 1; id <= ShortcutTable::BindingCount; ++id) {
        try {
            const QList<Row> rows = db.select(
                QStringLiteral("select * from shortcutinfo where id=") + QString::number(id));
            if (!rows.isEmpty())
                values[id - 1] = quint16(rows.first().integer(QStringLiteral("ShortCut")) & 0xFFFF);
        } catch (const DatabaseError&) {
            // No table: the defaults stand.
        }
    }
    return values;
}

void storeChanged(Database& db, const ShortcutTable::Values& values,
                  const std::array<bool, ShortcutTable::BindingCount>& changed) {
    for (int id = 1; id <= ShortcutTable::BindingCount; ++id) {
        if (!changed[id - 1])
            continue;
        try {
            const QString key = QString::number(id);
            const bool exists =
                !db.select(QStringLiteral("select * from shortcutinfo where id=") + key).isEmpty();
            if (exists)
                db.execute(QStringLiteral("update shortcutinfo SET ShortCut=? where id=") + key,
                           {int(values[id - 1])});
            else
                db.execute(QStringLiteral("insert into shortcutinfo(id,ShortCut) values(?,?)"),
                           {id, int(values[id - 1])});
        } catch (const DatabaseError&) {
            // This id stays as it was; the others go on.
        }
    }
}

} // namespace ShortcutStore
