#include "navigation/MarkStore.h"

#include "storage/Database.h"

#include <QString>
#include <exception>

namespace MarkStore {

namespace {

constexpr int kFreeMark = 6;

// Statement texts below only ever carry numbers the program made (ids,
// positions, mark numbers), written as decimals.
QString num(qint64 n) {
    return QString::number(n);
}

} // namespace

void writeMark(Database& db, int fileId, int number, int position) {
    if (number <= 5) {
        db.execute(QStringLiteral("UPDATE markinfo SET position = ") + num(position) +
                   QStringLiteral(" where number=") + num(number) + QStringLiteral(" and id=") +
                   num(fileId));
    } else if (number == kFreeMark) {
        db.execute(QStringLiteral("INSERT into markinfo (position,number,id) values (") +
                   num(position) + QStringLiteral(",6,") + num(fileId) + QStringLiteral(")"));
    }
}

std::optional<int> markPosition(Database& db, int fileId, int number) {
    const QList<Row> rows = db.select(QStringLiteral("select * from markinfo where id=") +
                                      num(fileId) + QStringLiteral(" AND number=") + num(number));
    if (rows.isEmpty())
        return std::nullopt;
    // A position that is no number reads as "not set".
    return static_cast<int>(rows.first().integer(QStringLiteral("position"), -1));
}

BookMarks loadMarks(Database& db, int fileId) {
    BookMarks marks;
    const QList<Row> rows =
        db.select(QStringLiteral("select * from markinfo where id=") + num(fileId));
    for (const Row& row : rows) {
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

void replaceFreeMarks(Database& db, int fileId, const QList<int>& positions) {
    try {
        db.execute(QStringLiteral("Delete from markinfo where id=") + num(fileId) +
                   QStringLiteral(" and number=6"));
    } catch (const DatabaseError&) {
        // The old marks stay; the new ones are written all the same.
    }

    const QString tail = QStringLiteral(",6,") + num(fileId) + QStringLiteral(");");
    db.execute(QStringLiteral("BEGIN;"));
    try {
        for (const int p : positions)
            db.execute(QStringLiteral("insert into markinfo (position,number,id) values (") +
                       num(p) + tail);
        db.execute(QStringLiteral("COMMIT;"));
    } catch (const DatabaseError&) {
        // Leave the connection outside any transaction, or every later
        // statement would become part of this one.
        try {
            db.execute(QStringLiteral("ROLLBACK;"));
        } catch (const DatabaseError&) {
        }
        throw;
    }
}

void deleteFreeMarksAt(Database& db, int fileId, int position) {
    db.execute(QStringLiteral("delete from markinfo where id=") + num(fileId) +
               QStringLiteral(" and number=6 and position=") + num(position));
}

void deleteAllMarks(Database& db, int fileId) {
    db.execute(QStringLiteral("delete from markinfo where id=") + num(fileId));
}

void startMarks(Database& db, int fileId) {
    deleteAllMarks(db, fileId);
    for (int n = 0; n <= 5; ++n) {
        try {
            db.execute(QStringLiteral("INSERT INTO markinfo (id,position,number) VALUES(") +
                       num(fileId) + QStringLiteral(",-1,") + num(n) + QStringLiteral(")"));
        } catch (const DatabaseError&) {
        }
    }
}

void deleteAllFreeMarks(Database& db, int fileId) {
    std::exception_ptr failure;
    try {
        db.execute(QStringLiteral("delete from markinfo where id=") + num(fileId) +
                   QStringLiteral(" and number=6"));
    } catch (const DatabaseError&) {
        failure = std::current_exception();
    }
    if (!failure) {
        db.execute(QStringLiteral("VACUUM"));
        return;
    }
    // The file is compacted even so; the caller hears of the delete's error.
    try {
        db.execute(QStringLiteral("VACUUM"));
    } catch (const DatabaseError&) {
    }
    std::rethrow_exception(failure);
}

} // namespace MarkStore
