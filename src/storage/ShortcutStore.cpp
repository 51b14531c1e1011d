/*
 * Keeps key bindings in the shortcutinfo table, one row per id from 1 to
 * ShortcutTable::BindingCount. load starts from the defaults and queries each id on its own;
 * storeChanged walks the changed flags and hands each marked id to storeOne, which picks between
 * update and insert.
 */
#include "storage/ShortcutStore.h"

#include "storage/Database.h"

#include <optional>

namespace ShortcutStore {

namespace {

// Looks for the row first, because an update on an id without a row changes nothing and would lose
// the binding.
DbResult<> storeOne(Database& db, int id, quint16 value) {
    const QString key = QString::number(id);
    const DbResult<QList<Row>> rows =
        db.select(QStringLiteral("select * from shortcutinfo where id=") + key);
    if (!rows.ok())
        return rows.error();
    if (!rows.value().isEmpty())
        return db.execute(QStringLiteral("update shortcutinfo SET ShortCut=? where id=") + key,
                          {int(value)});
    return db.execute(QStringLiteral("insert into shortcutinfo(id,ShortCut) values(?,?)"),
                      {id, int(value)});
}

} // namespace

ShortcutTable::Values load(Database& db) {
    ShortcutTable::Values values = ShortcutTable::defaultValues();
    for (int id = 1; id <= ShortcutTable::BindingCount; ++id) {
        // ShortCut keeps only its low 16 bits: a stored 65537 loads as 1. A failed select or an id
        // without a row leaves that id's default.
        const DbResult<QList<Row>> rows =
            db.select(QStringLiteral("select * from shortcutinfo where id=") + QString::number(id));
        // No table: the defaults stand.
        if (rows.ok() && !rows.value().isEmpty())
            values[id - 1] =
                quint16(rows.value().first().integer(QStringLiteral("ShortCut")) & 0xFFFF);
    }
    return values;
}

DbResult<> storeChanged(Database& db, const ShortcutTable::Values& values,
                        const std::array<bool, ShortcutTable::BindingCount>& changed) {
    // Holds only the earliest error; ids after a failure are still written, and their own errors
    // are dropped.
    std::optional<DatabaseError> firstFailure;
    for (int id = 1; id <= ShortcutTable::BindingCount; ++id) {
        if (!changed[id - 1])
            continue;
        // This id stays as it was; the others go on.
        const DbResult<> stored = storeOne(db, id, values[id - 1]);
        if (!stored.ok() && !firstFailure)
            firstFailure = stored.error();
    }
    if (firstFailure)
        return *firstFailure;
    return {};
}

} // namespace ShortcutStore
