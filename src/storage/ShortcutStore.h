#pragma once

#include "platform/ShortcutTable.h"
#include "storage/DbResult.h"

class Database;

// The table shortcutinfo: one row for each id whose binding the reader has
// set, the value as a decimal number; ids without a row follow the defaults.
namespace ShortcutStore {

// The stored bindings, the default for every id without a row. Nothing is
// written; a missing table leaves the defaults.
ShortcutTable::Values load(Database& db);
// Writes the ids marked in `changed`, each on its own: an existing row is
// updated, a missing one inserted. An id that fails is skipped and the
// others go on; the first failure is given back.
DbResult<> storeChanged(Database& db, const ShortcutTable::Values& values,
                        const std::array<bool, ShortcutTable::BindingCount>& changed);

} // namespace ShortcutStore
