// Going on line when the network library cannot be loaded: the update check
// and sync each say so in Chinese, as their other failures are said, and
// nothing calls into a library that is not there. A process of its own, as
// the library is loaded once per run.

#include "dialogs/HelpController.h"
#include "platform/MessageBox.h"
#include "storage/SqliteLibrary.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"
#include "sync/WebDavClient.h"

#include <QWidget>
#include <optional>

class TestNetworkMissing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(SqliteLibrary::load());
        qputenv("QUILLORY_NETWORK_LIBRARY", QFile::encodeName(testDataPath("no-such-library.so")));
    }

    void updateCheck_saysTheLibraryIsMissing() {
        TempDatabase temp;
        temp.reset();
        checked(temp.db.execute(
            QStringLiteral("insert into systeminfo2(setname,value) values(?,?)"),
            {QStringLiteral("UpdateInfoUrl"), QStringLiteral("http://127.0.0.1:9/version.txt")}));
        QWidget window;
        HelpController help(temp.db, window);
        help.loadAddresses();
        // Said at every try, not only at the first.
        for (int attempt = 0; attempt < 2; ++attempt) {
            MessageBox::clearShown();
            help.checkForUpdate();
            QTRY_COMPARE(MessageBox::shown().size(), 1);
            QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Error);
            QCOMPARE(MessageBox::shown().first().text, HelpController::noNetworkText());
        }
        QVERIFY(HelpController::noNetworkText().contains(QStringLiteral("网络程序库")));
    }

    void sync_requestAnswersThatTheLibraryIsMissing() {
        WebDavClient client;
        client.setBase(QUrl(QStringLiteral("http://127.0.0.1:9/reader/")));
        client.setCredentials(QStringLiteral("读者"), QStringLiteral("secret"));
        std::optional<DavResult> answer;
        client.properties(QString(), [&](const DavResult& result) { answer = result; });
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(answer->error, SyncError::NoNetwork);
        QCOMPARE(answer->status, 0);
        QCOMPARE(client.running(), 0);
        QVERIFY(
            SyncErrors::readerText(SyncError::NoNetwork).contains(QStringLiteral("网络程序库")));
    }
};

QUILLORY_TEST_MAIN(TestNetworkMissing)
#include "tst_networkmissing.moc"
