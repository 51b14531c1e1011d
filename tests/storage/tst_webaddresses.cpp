// The help menu's three addresses in systeminfo2: defaults and the rows they
// get, stored values (the last row of a name wins, NULL keeps the default,
// names are case-sensitive), and the other rows of the table left alone.

#include "storage/Database.h"
#include "storage/SqliteLibrary.h"
#include "storage/WebAddresses.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"

class WebAddressesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(SqliteLibrary::load()); }
    void init() { temp_.reset(); }

    void load_missingNamesGetDefaultRowsOnceAndOtherRowsStay();
    void load_storedValues();
    void load_noTableThrowsAndAddsNothing();

private:
    QList<QStringList> rows() {
        QList<QStringList> out;
        for (const Row& r : temp_.db.select(QStringLiteral("select * from systeminfo2")))
            out << QStringList{r.text(QStringLiteral("setname")), r.text(QStringLiteral("value"))};
        return out;
    }

    TempDatabase temp_;
};

void WebAddressesTest::load_missingNamesGetDefaultRowsOnceAndOtherRowsStay() {
    temp_.db.execute(
        QStringLiteral("insert into systeminfo2(setname,value) values('DetectDir','/书/')"));
    temp_.db.execute(
        QStringLiteral("insert into systeminfo2(setname,value) values('MarginLeft','7')"));

    const WebAddresses defaults;
    const WebAddresses first = WebAddresses::Load(temp_.db);
    QCOMPARE(first.UpdateInfoUrl, defaults.UpdateInfoUrl);
    QCOMPARE(first.DownloadPageUrl, defaults.DownloadPageUrl);
    QCOMPARE(first.HelpPageUrl, defaults.HelpPageUrl);
    QVERIFY(first.UpdateInfoUrl.endsWith(QStringLiteral("/reader/version.txt")));
    QVERIFY(first.DownloadPageUrl.endsWith(QStringLiteral("/download.php")));
    QCOMPARE(first.HelpPageUrl, QStringLiteral("help/index.html"));

    const QList<QStringList> expected = {
        {QStringLiteral("DetectDir"), QStringLiteral("/书/")},
        {QStringLiteral("MarginLeft"), QStringLiteral("7")},
        {QStringLiteral("UpdateInfoUrl"), defaults.UpdateInfoUrl},
        {QStringLiteral("DownloadPageUrl"), defaults.DownloadPageUrl},
        {QStringLiteral("HelpPageUrl"), defaults.HelpPageUrl},
    };
    QCOMPARE(rows(), expected);
    WebAddresses::Load(temp_.db);
    QCOMPARE(rows(), expected);
}

void WebAddressesTest::load_storedValues() {
    const QString insert = QStringLiteral("insert into systeminfo2(setname,value) values(?,?)");
    temp_.db.execute(insert, {QStringLiteral("UpdateInfoUrl"), QStringLiteral("http://a/1.txt")});
    temp_.db.execute(insert, {QStringLiteral("UpdateInfoUrl"), QStringLiteral("http://a/2.txt")});
    temp_.db.execute(insert, {QStringLiteral("downloadpageurl"), QStringLiteral("http://b/")});
    temp_.db.execute(insert, {QStringLiteral("HelpPageUrl"), QVariant()});

    const WebAddresses read = WebAddresses::Load(temp_.db);
    QCOMPARE(read.UpdateInfoUrl, QStringLiteral("http://a/2.txt"));
    QCOMPARE(read.DownloadPageUrl, WebAddresses().DownloadPageUrl);
    QCOMPARE(read.HelpPageUrl, WebAddresses().HelpPageUrl);
    // Only the name written differently got a row of its own.
    const QList<QStringList> all = rows();
    QCOMPARE(all.size(), 5);
    QCOMPARE(all.last(),
             (QStringList{QStringLiteral("DownloadPageUrl"), WebAddresses().DownloadPageUrl}));
}

void WebAddressesTest::load_noTableThrowsAndAddsNothing() {
    temp_.db.execute(QStringLiteral("drop table systeminfo2"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, WebAddresses::Load(temp_.db));
    QVERIFY(temp_.db
                .select(QStringLiteral("select * from sqlite_master where "
                                       "tbl_name='systeminfo2'"))
                .isEmpty());
}

QUILLORY_TEST_MAIN(WebAddressesTest)
#include "tst_webaddresses.moc"
