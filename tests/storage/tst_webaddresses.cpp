// The help menu's three addresses in systeminfo2: defaults and the rows they
// get, stored values (the last row of a name wins, NULL keeps the default,
// names are case-sensitive), and the other rows of the table left alone.

#include "storage/Database.h"
#include "storage/SqliteLibrary.h"
#include "storage/WebAddresses.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"

// Checks WebAddresses::load against a data.dat of its own for each test: which names it fills in,
// which stored values it takes, and that it leaves the table alone when it cannot read it.
// initTestCase loads the SQLite library once before any test runs, and init resets temp_ before
// each test, so every test starts from freshly made tables. Each test writes rows with plain SQL,
// calls load, and then reads the whole table back through rows() to see what load wrote.
class WebAddressesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(SqliteLibrary::load()); }
    void init() { temp_.reset(); }

    void load_missingNamesGetDefaultRowsOnceAndOtherRowsStay();
    void load_storedValues();
    void load_noTableGivesItsErrorAndAddsNothing();

private:
    // Every row of systeminfo2 as a [setname, value] pair, in the order the select returns them; a
    // failing select ends the program through checked().
    QList<QStringList> rows() {
        QList<QStringList> out;
        for (const Row& r : checked(temp_.db.select(QStringLiteral("select * from systeminfo2"))))
            out << QStringList{r.text(QStringLiteral("setname")), r.text(QStringLiteral("value"))};
        return out;
    }

    TempDatabase temp_;
};

void WebAddressesTest::load_missingNamesGetDefaultRowsOnceAndOtherRowsStay() {
    QVERIFY(temp_.db
                .execute(QStringLiteral(
                    "insert into systeminfo2(setname,value) values('DetectDir','/书/')"))
                .ok());
    QVERIFY(temp_.db
                .execute(QStringLiteral(
                    "insert into systeminfo2(setname,value) values('MarginLeft','7')"))
                .ok());

    const WebAddresses defaults;
    const WebAddresses first = checked(WebAddresses::load(temp_.db));
    QCOMPARE(first.updateInfoUrl, defaults.updateInfoUrl);
    QCOMPARE(first.downloadPageUrl, defaults.downloadPageUrl);
    QCOMPARE(first.helpPageUrl, defaults.helpPageUrl);
    QVERIFY(first.updateInfoUrl.endsWith(QStringLiteral("/reader/version.txt")));
    QVERIFY(first.downloadPageUrl.endsWith(QStringLiteral("/download.php")));
    QCOMPARE(first.helpPageUrl, QStringLiteral("help/index.html"));

    // The two rows inserted first keep their values, and the three missing names get their
    // defaults appended after them, in this order.
    const QList<QStringList> expected = {
        {QStringLiteral("DetectDir"), QStringLiteral("/书/")},
        {QStringLiteral("MarginLeft"), QStringLiteral("7")},
        {QStringLiteral("UpdateInfoUrl"), defaults.updateInfoUrl},
        {QStringLiteral("DownloadPageUrl"), defaults.downloadPageUrl},
        {QStringLiteral("HelpPageUrl"), defaults.helpPageUrl},
    };
    QCOMPARE(rows(), expected);
    // A second load finds all three names already stored, so the table must still hold the same
    // five rows.
    QVERIFY(WebAddresses::load(temp_.db).ok());
    QCOMPARE(rows(), expected);
}

void WebAddressesTest::load_storedValues() {
    const QString insert = QStringLiteral("insert into systeminfo2(setname,value) values(?,?)");
    QVERIFY(
        temp_.db
            .execute(insert, {QStringLiteral("UpdateInfoUrl"), QStringLiteral("http://a/1.txt")})
            .ok());
    QVERIFY(
        temp_.db
            .execute(insert, {QStringLiteral("UpdateInfoUrl"), QStringLiteral("http://a/2.txt")})
            .ok());
    QVERIFY(
        temp_.db.execute(insert, {QStringLiteral("downloadpageurl"), QStringLiteral("http://b/")})
            .ok());
    // A NULL value: load keeps the default for this name, and the count of five below shows that
    // it adds no second row.
    QVERIFY(temp_.db.execute(insert, {QStringLiteral("HelpPageUrl"), QVariant()}).ok());

    const WebAddresses read = checked(WebAddresses::load(temp_.db));
    QCOMPARE(read.updateInfoUrl, QStringLiteral("http://a/2.txt"));
    // The lower-case name does not match DownloadPageUrl, so the default stands.
    QCOMPARE(read.downloadPageUrl, WebAddresses().downloadPageUrl);
    QCOMPARE(read.helpPageUrl, WebAddresses().helpPageUrl);
    // Only the name written differently got a row of its own.
    const QList<QStringList> all = rows();
    // The four inserted rows plus the single row that load added for DownloadPageUrl.
    QCOMPARE(all.size(), 5);
    QCOMPARE(all.last(),
             (QStringList{QStringLiteral("DownloadPageUrl"), WebAddresses().downloadPageUrl}));
}

void WebAddressesTest::load_noTableGivesItsErrorAndAddsNothing() {
    QVERIFY(temp_.db.execute(QStringLiteral("drop table systeminfo2")).ok());
    QVERIFY(!WebAddresses::load(temp_.db).ok());
    // The failed load does not make the table again: sqlite_master has no entry for systeminfo2.
    QVERIFY(checked(temp_.db.select(QStringLiteral("select * from sqlite_master where "
                                                   "tbl_name='systeminfo2'")))
                .isEmpty());
}

QUILLORY_TEST_MAIN(WebAddressesTest)
#include "tst_webaddresses.moc"
