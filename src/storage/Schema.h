#pragma once

#include "storage/DbResult.h"

#include <QString>
#include <QStringList>

class Database;

// The tables of data.dat and their upkeep. The statements are those of the
// Windows reader, word for word, so that either program reads the other's
// file.
namespace Schema {

// Creates the six tables and the default settings row. Stops at the first
// statement that fails and gives its error.
DbResult<> createTables(Database& db);

// Inserts the default settings row into systeminfo.
DbResult<> insertDefaultSettings(Database& db);

// Creates the name/value table in a database made before it existed.
DbResult<> checkSystemInfo2(Database& db);

// Closes the connection, deletes the file and creates a new one in its
// place. False when the file could not be deleted (it is then left as it was).
DbResult<bool> rebuild(Database& db);

// Gives the free pages of the file back.
DbResult<> compact(Database& db);

// The names of the tables a new database has, in the order they are made.
QStringList tableNames();

// What the reader is told when a table cannot be read: the table by its
// Chinese name, and the rebuild that repairs the file; `detail` follows.
QString tableProblemText(const QString& table, const QString& detail = QString());

} // namespace Schema
