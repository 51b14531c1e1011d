#pragma once

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// The SQLite library, loaded when the program starts rather than linked, so
// that a missing library is reported to the user instead of stopping the
// program before it can say anything.
class SqliteLibrary {
public:
    // The library to load: $QUILLORY_SQLITE_LIBRARY, or the system's
    // libsqlite3.so.0 (sqlite3.dll beside the program on Windows).
    static QString defaultPath();
    // Loads the library and resolves what the reader uses; true when usable.
    static bool load(const QString& path = defaultPath());
    static bool isLoaded();

    struct Api {
        int (*open_v2)(const char*, sqlite3**, int, const char*);
        int (*close_v2)(sqlite3*);
        int (*busy_timeout)(sqlite3*, int);
        const char* (*errmsg)(sqlite3*);
        int (*errcode)(sqlite3*);
        int (*prepare_v2)(sqlite3*, const char*, int, sqlite3_stmt**, const char**);
        int (*step)(sqlite3_stmt*);
        int (*finalize)(sqlite3_stmt*);
        int (*bind_text)(sqlite3_stmt*, int, const char*, int, void (*)(void*));
        int (*bind_int64)(sqlite3_stmt*, int, long long);
        int (*bind_double)(sqlite3_stmt*, int, double);
        int (*bind_null)(sqlite3_stmt*, int);
        int (*column_count)(sqlite3_stmt*);
        const char* (*column_name)(sqlite3_stmt*, int);
        int (*column_type)(sqlite3_stmt*, int);
        long long (*column_int64)(sqlite3_stmt*, int);
        double (*column_double)(sqlite3_stmt*, int);
        const unsigned char* (*column_text)(sqlite3_stmt*, int);
        int (*column_bytes)(sqlite3_stmt*, int);
        long long (*last_insert_rowid)(sqlite3*);
    };
    // Valid only after a successful load().
    static const Api& api();
};
