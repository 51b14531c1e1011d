#include "navigation/MarkStore.h"

#include "storage/Database.h"

#include <QString>

namespace MarkStore {

namespace {

constexpr int kFreeMark = static_cast<int>(MarkSlot::Free);

// Statement texts below only ever carry numbers the program made (ids,
// positions, mark numbers), written as decimals.
QString num(qint64 n) {
    return QString::number(n);
}

} // namespace

DbResult<> writeMark(Database& db, int fileId, MarkSlot slot, int position) {
    const int number = static_cast<int>(slot);
    if (slot != MarkSlot::Free) {
        return db.execute(QStringLiteral("UPDATE markinfo SET position = ") + num(position) +
                          QStringLiteral(" where number=") + num(number) +
                          QStringLiteral(" and id=") + num(fileId));
    }
    return db.execute(QStringLiteral("INSERT into markinfo (position,number,id) values (") +
                      num(position) + QStringLiteral(",6,") + num(fileId) + QStringLiteral(")"));
}

DbResult<std::optional<int>> markPosition(Database& db, int fileId, MarkSlot slot) {
    const int number = static_cast<int>(slot);
    const DbResult<QList<Row>> rows =
        db.select(QStringLiteral("select * from markinfo where id=") + num(fileId) +
                  QStringLiteral(" AND number=") + num(number));
    if (!rows.ok())
        return rows.error();
    if (rows.value().isEmpty())
        return std::optional<int>();
    // A position that is no number reads as "not set".
    return std::optional<int>(
        static_cast<int>(rows.value().first().integer(QStringLiteral("position"), -1)));
}

DbResult<BookMarks> loadMarks(Database& db, int fileId) {
    const DbResult<QList<Row>> rows =
        db.select(QStringLiteral("select * from markinfo where id=") + num(fileId));
    if (!rows.ok())
        return rows.error();
    BookMarks marks;
    for (const Row& row : rows.value()) {
        const qint64 number = row.integer(QStringLiteral("number"), -1);
        const int position = static_cast<int>(row.integer(QStringLiteral("position"), -1));
        if (number >= 0 && number <= 5) {
            marks.numbered[static_cast<size_t>(number)] = position;
        } else if (number == kFreeMark) {
            // A free mark without a place in the text is no mark.
            if (position >= 0)
                marks.free.append(position);
        }
    }
    return marks;
}

DbResult<> replaceFreeMarks(Database& db, int fileId, const QList<int>& positions) {
    // When the delete fails the old marks stay; the new ones are written all
    // the same.
    static_cast<void>(db.execute(QStringLiteral("Delete from markinfo where id=") + num(fileId) +
                                 QStringLiteral(" and number=6")));

    if (const DbResult<> begun = db.execute(QStringLiteral("BEGIN;")); !begun.ok())
        return begun;
    const QString tail = QStringLiteral(",6,") + num(fileId) + QStringLiteral(");");
    DbResult<> done;
    for (const int p : positions) {
        done = db.execute(QStringLiteral("insert into markinfo (position,number,id) values (") +
                          num(p) + tail);
        if (!done.ok())
            break;
    }
    if (done.ok())
        done = db.execute(QStringLiteral("COMMIT;"));
    if (!done.ok()) {
        // Leave the connection outside any transaction, or every later
        // statement would become part of this one. The insert's error is
        // the one to tell.
        static_cast<void>(db.execute(QStringLiteral("ROLLBACK;")));
    }
    return done;
}

DbResult<> deleteFreeMarksAt(Database& db, int fileId, int position) {
    return db.execute(QStringLiteral("delete from markinfo where id=") + num(fileId) +
                      QStringLiteral(" and number=6 and position=") + num(position));
}

DbResult<> deleteAllMarks(Database& db, int fileId) {
    return db.execute(QStringLiteral("delete from markinfo where id=") + num(fileId));
}

DbResult<> startMarks(Database& db, int fileId) {
    if (const DbResult<> deleted = deleteAllMarks(db, fileId); !deleted.ok())
        return deleted;
    for (int n = 0; n <= 5; ++n) {
        static_cast<void>(
            db.execute(QStringLiteral("INSERT INTO markinfo (id,position,number) VALUES(") +
                       num(fileId) + QStringLiteral(",-1,") + num(n) + QStringLiteral(")")));
    }
    return {};
}

DbResult<> deleteAllFreeMarks(Database& db, int fileId) {
    const DbResult<> deleted = db.execute(QStringLiteral("delete from markinfo where id=") +
                                          num(fileId) + QStringLiteral(" and number=6"));
    if (deleted.ok())
        return db.execute(QStringLiteral("VACUUM"));
    // The file is compacted even so; the caller hears of the delete's error.
    static_cast<void>(db.execute(QStringLiteral("VACUUM")));
    return deleted;
}

} // namespace MarkStore
