/*
 * Finds the book files of a folder that fileinfo has no record of yet, and records them.
 * getNewFiles lists the folder through NativeNames and keeps names that isBookExtension accepts.
 * It prefixes each with folderName and passes them to checkList. checkList looks the names up in
 * slices of kSlice and drops one entry for each matching record. addRecords writes the names that
 * are left in a single transaction through BookRecords. The static helpers build the questions
 * shown around this flow.
 */
#include "library/BookScan.h"

#include "documents/BookRecords.h"
#include "platform/NativeNames.h"
#include "storage/Database.h"
#include "storage/SettingsRecord.h"

#include <QHash>
#include <algorithm>

BookScan::BookScan(Database& db, QStringList tailKeywords)
    : db_(db), tailKeywords_(std::move(tailKeywords)) {}

// `ext` carries its dot and is compared case-sensitively; an entry ".umd=x" matches ".umd", and an
// entry without '=' is compared whole.
bool BookScan::isBookExtension(const QString& ext) const {
    if (ext == QLatin1String(".txt"))
        return true;
    for (const QString& entry : tailKeywords_) {
        // An entry may still carry its "=library" part.
        if (entry.section(QLatin1Char('='), 0, 0) == ext)
            return true;
    }
    return false;
}

DbResult<QStringList> BookScan::getNewFiles(const QString& folder) const {
    const QString prefix = folderName(folder);
    QStringList candidates;
    // Names as the system gives them, a GBK one included; sorted here by
    // code unit: a locale-aware sort costs several times the listing itself
    // in a large folder.
    QStringList names = NativeNames::fileNames(folder);
    // QString's operator< orders by UTF-16 code unit, so the order does not depend on the locale.
    std::sort(names.begin(), names.end());
    for (const QString& name : std::as_const(names)) {
        // The last dot decides: "a.b.txt" gives ".txt", and a name without a dot is never a
        // candidate.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0 && isBookExtension(name.mid(dot)))
            candidates << prefix + name;
    }
    return checkList(std::move(candidates));
}

DbResult<QStringList> BookScan::checkList(QStringList names) const {
    // An empty list returns without running any query.
    if (names.isEmpty())
        return names;
    // How many records each name has.
    QHash<QString, int> recorded;
    // Each pass covers at most kSlice names: 1200 names take three statements, of 500, 500 and 200
    // names.
    for (qsizetype from = 0; from < names.size(); from += kSlice) {
        const qsizetype count = qMin<qsizetype>(kSlice, names.size() - from);
        QString sql = QStringLiteral("select 文件名 from fileinfo where 文件名 in (");
        QVariantList params;
        params.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            // One placeholder per name, in the same order as `params`.
            sql += i ? QStringLiteral(",?") : QStringLiteral("?");
            params << names.at(from + i);
        }
        sql += QLatin1Char(')');
        const DbResult<QList<Row>> rows = db_.select(sql, params);
        if (!rows.ok())
            return rows.error();
        // A name recorded twice counts 2, so two copies of it in `names` would both be dropped.
        for (const Row& row : rows.value())
            ++recorded[row.text(QStringLiteral("文件名"))];
    }
    QStringList fresh;
    fresh.reserve(names.size());
    // The order of `names` is kept. For each name, one copy is consumed per record: with "a"
    // listed twice and recorded once, the first copy is dropped and the second is kept.
    for (QString& name : names) {
        const auto known = recorded.find(name);
        if (known != recorded.end() && *known > 0)
            --*known;
        else
            fresh << std::move(name);
    }
    return fresh;
}

DbResult<> BookScan::addRecords(const QStringList& names, const Sets& settings) const {
    QList<BookRecords::NewBook> books;
    books.reserve(names.size());
    for (const QString& name : names) {
        BookRecords::NewBook book;
        book.fileName = name;
        book.look.color = settings.color;
        book.look.pictureBackground = settings.pictureBackground;
        book.look.backgroundMode = settings.backgroundMode;
        book.look.backgroundFile = settings.backgroundFile;
        book.look.fontText = fontToString(settings.font);
        books << book;
    }
    // If BEGIN fails, the error is returned at once and no ROLLBACK is issued.
    if (const DbResult<> begun = db_.execute(QStringLiteral("BEGIN;")); !begun.ok())
        return begun;
    DbResult<> done;
    // The ids of the new records are not needed here; only the failure matters.
    if (const DbResult<QList<int>> created = BookRecords::createAll(db_, books); !created.ok())
        done = created.error();
    if (done.ok())
        done = db_.execute(QStringLiteral("COMMIT;"));
    if (!done.ok()) {
        // Leave the connection outside any transaction, or every later
        // statement would become part of this one and never be kept.
        static_cast<void>(db_.execute(QStringLiteral("ROLLBACK;")));
    }
    return done;
}

// "/" is added only when missing: "D:/books" becomes "D:/books/", while "D:/books/" is returned as
// it is.
QString BookScan::folderName(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Gives the count of names, then each full name on its own line, then the question.
QString BookScan::newFilesQuestion(const QString& folder, const QStringList& names) {
    return QStringLiteral("目录：") + folder + QStringLiteral(" 新增了") +
           QString::number(names.size()) + QStringLiteral("个文件\n") + names.join(u'\n') +
           QStringLiteral("\n\n是否添加这些文件？");
}

QString BookScan::watchQuestion(const QString& folder) {
    return QStringLiteral("是否监视这个目录？\n") + folder;
}

QString BookScan::missingFolderQuestion() {
    // The two U+3000 ideographic spaces indent the second line.
    return QStringLiteral("文件夹不存在！\n\u3000\u3000是否取消监视目录功能？");
}
