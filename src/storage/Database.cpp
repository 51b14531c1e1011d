/*
 * Runs SQL on data.dat through SqliteLibrary's function table and hands back rows or a
 * DatabaseError. execute() and select() both go through run(), which reopens a connection whose
 * file was replaced on disk, converts the statement to GB18030, binds the parameters, steps to the
 * end and turns each row into a Row. Any SQLite failure is turned into a DatabaseError by
 * failure(), which reads the connection's last message and code.
 */
#include "storage/Database.h"

#include "platform/CodePage.h"
#include "storage/Schema.h"
#include "storage/SqliteLibrary.h"

#include <QFile>
#include <optional>
#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Only reached with the library loaded: open() checks it, and every other
// call needs the connection open() made.
const SqliteLibrary::Api& sql() {
    Q_ASSERT(SqliteLibrary::isLoaded());
    return SqliteLibrary::api();
}

// The device and inode of the file at `nativePath`; nothing when there is
// none (or the system has no such numbers).
std::optional<std::pair<quint64, quint64>> identityOf(const QByteArray& nativePath) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(nativePath.constData(), &st) == 0)
        return std::make_pair(static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino));
#else
    Q_UNUSED(nativePath);
#endif
    return std::nullopt;
}

QString fromGbk(const char* bytes, int size) {
    return CodePage::fromGb18030(bytes, size);
}

} // namespace

// Looks the name up in the column list; with two columns of one name, the first one's value is
// read. An unknown name gives an invalid QVariant, which the readers below treat like NULL.
QVariant Row::value(const QString& column) const {
    const qsizetype i = names_.indexOf(column);
    return i < 0 ? QVariant() : values_.at(i);
}

QString Row::text(const QString& column) const {
    const QVariant v = value(column);
    return v.isValid() ? v.toString() : QString();
}

qint64 Row::integer(const QString& column, qint64 fallback) const {
    const QVariant v = value(column);
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double: {
        // A REAL beyond the range of qint64 (or NaN) has no integer value.
        const double d = v.toDouble();
        if (!(d >= -9.2e18 && d <= 9.2e18))
            return fallback;
        // Truncates toward zero: 3.9 gives 3, -3.9 gives -3.
        return static_cast<qint64>(d);
    }
    case QMetaType::QString: {
        bool ok = false;
        // Blanks around the number are allowed (" 42 " gives 42), anything else in the text is not
        // ("12abc" gives `fallback`).
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : fallback;
    }
    default:
        return fallback;
    }
}

bool Row::boolean(const QString& column, bool fallback) const {
    const QVariant v = value(column);
    // A text counts by its number: "0" is false, "7" true, "yes" gives `fallback`.
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n != 0 : fallback;
    }
    if (!v.isValid())
        return fallback;
    // Other types go through integer() with the fallback as 1 or 0, so a type it cannot read keeps
    // `fallback`; a real is truncated first, so 0.5 reads false.
    return integer(column, fallback ? 1 : 0) != 0;
}

Database::~Database() {
    close();
}

DbResult<> Database::open(const QString& path) {
    close();
    // The path is kept even when opening fails, so ensureOpen() tries it again on the next
    // statement.
    path_ = path;
    nativePath_ = QFile::encodeName(path);
    if (!SqliteLibrary::isLoaded())
        return DatabaseError(QStringLiteral("SQLite library not loaded"));
    sqlite3* db = nullptr;
    const int rc = sql().open_v2(nativePath_.constData(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a connection even when opening fails; its message is read from it
        // and it is then closed.
        const QString message = db ? QString::fromUtf8(sql().errmsg(db)) : QString();
        if (db)
            sql().close_v2(db);
        // Only the low byte, SQLite's primary code, is kept: an extended cannot-open code reduces
        // to 14, which DatabaseError knows as CannotOpen.
        return DatabaseError(QStringLiteral("无法打开数据库 %1：%2").arg(path, message), rc & 0xff);
    }
    sql().busy_timeout(db, busyTimeout_);
    db_ = db;
    if (const std::optional<std::pair<quint64, quint64>> identity = identityOf(nativePath_))
        identity_ = *identity;
    return {};
}

DbResult<bool> Database::replacedOnDisk() const {
#ifdef Q_OS_UNIX
    const std::optional<std::pair<quint64, quint64>> identity = identityOf(nativePath_);
    if (!identity)
        return DatabaseError(QStringLiteral("data.dat 已被移走或删除"), DatabaseError::Gone);
    return *identity != identity_;
#else
    // Without device and inode numbers a replacement cannot be seen, so it is never reported.
    return false;
#endif
}

void Database::setBusyTimeout(int milliseconds) {
    busyTimeout_ = milliseconds;
    if (db_)
        sql().busy_timeout(db_, milliseconds);
}

void Database::close() {
    if (db_) {
        sql().close_v2(db_);
        db_ = nullptr;
    }
}

DbResult<> Database::ensureOpen() {
    if (db_)
        return {};
    if (path_.isEmpty())
        return DatabaseError(QStringLiteral("数据库未打开"));
    return open(path_);
}

QString Database::lastError() const {
    // Messages quote parts of the statement, which is GB18030.
    const char* msg = sql().errmsg(db_);
    return fromGbk(msg, static_cast<int>(qstrlen(msg)));
}

DatabaseError Database::failure(const QString& sqlText) const {
    const QString message = lastError();
    const int code = sql().errcode(db_) & 0xff;
    // A table gone from an otherwise sound file is named to the reader, with
    // the way to repair it, rather than in SQLite's words.
    // Read without a regular expression: a failed look-up of an optional
    // table is an everyday event, and the expression engine would be loaded
    // for it alone.
    static constexpr QLatin1StringView NoSuchTable("no such table: ");
    if (message.startsWith(NoSuchTable)) {
        // For example "no such table: main.markinfo" leaves "markinfo", a table of the schema, so
        // the reader gets tableProblemText("markinfo"); a table not in the schema falls through to
        // SQLite's message.
        QStringView table = QStringView(message).mid(NoSuchTable.size());
        if (table.startsWith(QLatin1StringView("main.")))
            table = table.mid(5);
        if (Schema::tableNames().contains(table.toString()))
            return DatabaseError(Schema::tableProblemText(table.toString()), code);
    }
    return DatabaseError(message + QStringLiteral(": ") + sqlText, code);
}

DbResult<> Database::execute(const QString& sqlText, const QVariantList& params) {
    // Rows are stepped through but not collected (wantRows false), so the statement still runs to
    // its end.
    const DbResult<QList<Row>> done = run(sqlText, params, false);
    if (!done.ok())
        return done.error();
    return {};
}

DbResult<QList<Row>> Database::select(const QString& sqlText, const QVariantList& params) {
    return run(sqlText, params, true);
}

qint64 Database::lastInsertId() const {
    return db_ ? sql().last_insert_rowid(db_) : 0;
}

DbResult<QList<Row>> Database::run(const QString& sqlText, const QVariantList& params,
                                   bool wantRows) {
    // Writing on into a file that was replaced would lose everything
    // written: the file now at the path is opened instead.
    if (db_) {
        // Checked before every statement; a file that vanished fails the statement with Gone, and
        // the connection stays as it is.
        const DbResult<bool> replaced = replacedOnDisk();
        if (!replaced.ok())
            return replaced.error();
        // A replaced file is closed here; ensureOpen() below then opens the file now at the path
        // and records its identity.
        if (replaced.value())
            close();
    }
    if (const DbResult<> opened = ensureOpen(); !opened.ok())
        return opened.error();
    const auto& api = sql();
    const QByteArray statement = CodePage::toGb18030(sqlText);
    sqlite3_stmt* stmt = nullptr;
    if (api.prepare_v2(db_, statement.constData(), static_cast<int>(statement.size()), &stmt,
                       nullptr) != SQLITE_OK) {
        return failure(sqlText);
    }
    // Finalizes the statement on every return below, including a failed bind or step.
    struct Finalizer {
        const SqliteLibrary::Api& api;
        sqlite3_stmt* stmt;
        ~Finalizer() { api.finalize(stmt); }
    } finalizer{api, stmt};
    // A text with only blanks or comments prepares to no statement; it counts as success with no
    // rows.
    if (!stmt)
        return QList<Row>(); // an empty statement

    // Placeholders are numbered from 1: params {5, "书名"} bind 5 to ?1 as an integer and the text
    // to ?2.
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& p = params.at(i);
        int rc;
        switch (p.typeId()) {
        case QMetaType::UnknownType:
            rc = api.bind_null(stmt, i + 1);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            rc = api.bind_int64(stmt, i + 1, p.toLongLong());
            break;
        case QMetaType::Double:
            rc = api.bind_double(stmt, i + 1, p.toDouble());
            break;
        default: {
            const QByteArray text = CodePage::toGb18030(p.toString());
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which are freed when this block ends.
            rc = api.bind_text(stmt, i + 1, text.constData(), static_cast<int>(text.size()),
                               SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK)
            return failure(sqlText);
    }

    QList<Row> rows;
    QStringList names;
    const int columns = api.column_count(stmt);
    for (int c = 0; c < columns; ++c) {
        const char* n = api.column_name(stmt, c);
        names << fromGbk(n, static_cast<int>(qstrlen(n)));
    }
    for (;;) {
        const int rc = api.step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            return failure(sqlText);
        // Steps still run for execute(), since a write statement does its work during step.
        if (!wantRows)
            continue;
        QList<QVariant> values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            // SQLite types each value, not each column, so the type is asked for every cell.
            switch (api.column_type(stmt, c)) {
            case SQLITE_INTEGER:
                values << QVariant(static_cast<qlonglong>(api.column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                values << QVariant(api.column_double(stmt, c));
                break;
            case SQLITE_NULL:
                values << QVariant();
                break;
            default: {
                // Texts and blobs are both read as text; column_bytes is asked after column_text
                // so that it gives the byte length of that text.
                const auto* bytes = reinterpret_cast<const char*>(api.column_text(stmt, c));
                values << QVariant(fromGbk(bytes, api.column_bytes(stmt, c)));
                break;
            }
            }
        }
        rows.append(Row(names, std::move(values)));
    }
    return rows;
}
