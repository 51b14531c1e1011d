/*
 * Loads SQLite as a shared library at run time and keeps the resolved entry points in file-scope
 * state. defaultPath picks the file, load fills g_api, g_library and g_loaded, and isLoaded and
 * api read them back. api() is only usable after load has returned true once.
 */
#include "storage/SqliteLibrary.h"

#include "platform/LibraryFunction.h"
#include "platform/Paths.h"

#include <QLibrary>

namespace {

// Value-initialised, so every pointer is null until a load succeeds.
SqliteLibrary::Api g_api{};
// Set only by a successful load and never cleared, so a later failed load leaves the earlier
// library in use.
bool g_loaded = false;
// The QLibrary object of the last successful load; a later success deletes it and takes its place.
QLibrary* g_library = nullptr;

} // namespace

QString SqliteLibrary::defaultPath() {
    // An empty variable counts as unset and falls through to the platform default.
    const QString configured = qEnvironmentVariable("QUILLORY_SQLITE_LIBRARY");
    if (!configured.isEmpty())
        return configured;
#ifdef Q_OS_WIN
    return Paths::executableFolder() + QStringLiteral("sqlite3.dll");
#else
    return QStringLiteral("libsqlite3.so.0");
#endif
}

bool SqliteLibrary::load(const QString& path) {
    auto* lib = new QLibrary(path);
    // A bare name is looked up the system's way; a path must exist as given.
    if (!lib->load()) {
        delete lib;
        return false;
    }
    // Filled locally so that a partly resolved library never reaches g_api.
    Api api{};
    // The && chain stops at the first name that does not resolve, and the rest are not looked up.
    const bool ok = resolveFunction(*lib, "sqlite3_open_v2", api.open_v2) &&
                    resolveFunction(*lib, "sqlite3_close_v2", api.close_v2) &&
                    resolveFunction(*lib, "sqlite3_busy_timeout", api.busy_timeout) &&
                    resolveFunction(*lib, "sqlite3_errmsg", api.errmsg) &&
                    resolveFunction(*lib, "sqlite3_errcode", api.errcode) &&
                    resolveFunction(*lib, "sqlite3_prepare_v2", api.prepare_v2) &&
                    resolveFunction(*lib, "sqlite3_step", api.step) &&
                    resolveFunction(*lib, "sqlite3_finalize", api.finalize) &&
                    resolveFunction(*lib, "sqlite3_bind_text", api.bind_text) &&
                    resolveFunction(*lib, "sqlite3_bind_int64", api.bind_int64) &&
                    resolveFunction(*lib, "sqlite3_bind_double", api.bind_double) &&
                    resolveFunction(*lib, "sqlite3_bind_null", api.bind_null) &&
                    resolveFunction(*lib, "sqlite3_column_count", api.column_count) &&
                    resolveFunction(*lib, "sqlite3_column_name", api.column_name) &&
                    resolveFunction(*lib, "sqlite3_column_type", api.column_type) &&
                    resolveFunction(*lib, "sqlite3_column_int64", api.column_int64) &&
                    resolveFunction(*lib, "sqlite3_column_double", api.column_double) &&
                    resolveFunction(*lib, "sqlite3_column_text", api.column_text) &&
                    resolveFunction(*lib, "sqlite3_column_bytes", api.column_bytes) &&
                    resolveFunction(*lib, "sqlite3_last_insert_rowid", api.last_insert_rowid);
    // On failure the globals are untouched, so the api() of an earlier load stays valid.
    if (!ok) {
        lib->unload();
        delete lib;
        return false;
    }
    // Loaded libraries stay loaded for the life of the process (deleting a
    // QLibrary does not unload it); a second load replaces the handle.
    g_api = api;
    delete g_library;
    g_library = lib;
    g_loaded = true;
    return true;
}

bool SqliteLibrary::isLoaded() {
    return g_loaded;
}

// Before a successful load this is the all-null table.
const SqliteLibrary::Api& SqliteLibrary::api() {
    return g_api;
}
