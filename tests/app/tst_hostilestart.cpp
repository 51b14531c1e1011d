// Start-up against what a hostile machine hands the reader: a data.dat that
// is no database or lost a table, names on the command line that look like
// options, a book of a few bytes, and a second reader started on the same
// data folder.

#include "app/InstanceChannel.h"
#include "app/Lifecycle.h"
#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "documents/OpeningMessages.h"
#include "platform/NativeNames.h"
#include "platform/Paths.h"
#include "storage/Database.h"
#include "storage/Schema.h"
#include "storage/SqliteLibrary.h"
#include "support/AppFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadingView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes paragraphs numbered lines, 50 by default, enough for several pages.
QString writeBook(const QTemporaryDir& dir, const QString& name, int paragraphs = 50) {
    QString text;
    for (int p = 0; p < paragraphs; ++p)
        text += QStringLiteral("　　第%1段，天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。\n").arg(p);
    return writeText(dir, name, text);
}

// Builds a window and runs initialize. exitCode stays empty when start-up lets the window run;
// otherwise it holds the code start-up ended with, and a refusal is 1. readerData is declared
// before reader, so it exists before the window that takes it is built.
struct Run {
    ReaderData readerData;
    MainWindow reader;
    std::optional<int> exitCode;
    explicit Run(const QStringList& args = {QStringLiteral("quillory")})
        : reader(readerData, args) {
        exitCode = reader.initialize();
    }
};

// Returns empty bytes when the path cannot be opened, for example a folder or a missing file.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// qFatal ends the whole test run when the file cannot be opened or is written short, rather than
// letting a row go on with the wrong bytes.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The names set aside beside data.dat.
QStringList setAside() {
    // Dirs and System are included so that a set-aside folder or pipe is listed as well as a file.
    return QDir(Paths::dataFolder())
        .entryList({QStringLiteral("data.dat.bad-*")},
                   QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
}

// A sound data.dat with a book in it, as bytes.
QByteArray soundDatabase() {
    {
        // The scope closes the database before its bytes are read. The 200 history rows grow the
        // file over several pages, which the truncated case needs.
        Database db;
        checked(db.open(dataFile()));
        checked(Schema::createTables(db));
        for (int i = 0; i < 200; ++i)
            checked(db.execute(QStringLiteral("insert into historyinfo(文件名) values(?)"),
                               {QStringLiteral("/书/第%1本.txt").arg(i)}));
    }
    const QByteArray bytes = readAll(dataFile());
    // Removed so that the data folder is empty again before the test writes its own data.dat.
    QFile::remove(dataFile());
    return bytes;
}

// The reader executable, one folder above the test binary's folder.
QString program() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../quillory");
}

// A reader process on the data folder `dataHome`.
std::unique_ptr<QProcess> startReader(const QString& dataHome, const QStringList& args) {
    // offscreen lets the reader run without a display. XDG_DATA_HOME places its data folder under
    // dataHome, where booksIn looks. Its error output goes to the test's own output.
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program(), args);
    return p;
}

// Names of the books with a record in the data.dat of `dataHome`.
QStringList booksIn(const QString& dataHome) {
    // Gives an empty list while the file cannot be opened or the query fails, so polling callers
    // simply try again.
    Database db;
    if (!db.open(dataHome + QStringLiteral("/Quillory/data.dat")).ok())
        return {}; // not made yet
    const DbResult<QList<Row>> rows = db.select(QStringLiteral("select 文件名 from fileinfo"));
    if (!rows.ok())
        return {};
    QStringList names;
    for (const Row& r : rows.value())
        names << r.text(QStringLiteral("文件名"));
    return names;
}

// Waits up to 10 s for the process to catch SIGTERM, so the signal lets it close normally and
// callers can check NormalExit. If it has not finished 10 s after the signal, it is killed.
void terminate(QProcess& p) {
    if (p.state() == QProcess::NotRunning)
        return;
    QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(p, SIGTERM) || p.state() == QProcess::NotRunning, 10000);
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    if (!p.waitForFinished(10000))
        p.kill();
}

} // namespace

class TestHostileStart : public QObject {
    Q_OBJECT
private slots:
    // Loads the SQLite library once for the whole class and makes sure the data folder exists.
    void initTestCase() {
        QVERIFY(SqliteLibrary::load());
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
    }
    // Empties the data folder before each row, including folders and pipes left by the damaged
    // rows, so each Run starts on a bare folder.
    void init() {
        QDir data(Paths::dataFolder());
        for (const QString& name :
             data.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QString path = data.filePath(name);
            if (QFileInfo(path).isDir())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
        MessageBox::clearShown();
    }

    // data.dat that is no database: set aside only when the reader says so.
    void damaged_setAsideOnlyWhenAsked_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("yes");
        for (const char* kind : {"random", "truncated", "folder", "pipe", "overwritten"}) {
            QTest::addRow("%s, yes", kind) << QString::fromLatin1(kind) << true;
            QTest::addRow("%s, no", kind) << QString::fromLatin1(kind) << false;
        }
    }
    void damaged_setAsideOnlyWhenAsked() {
        QFETCH(QString, kind);
        QFETCH(bool, yes);
        QByteArray before;
        // A folder in place of data.dat, with a file inside so that its content can be checked
        // afterwards.
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(dataFile()));
            writeAll(dataFile() + QStringLiteral("/inside"), "kept");
        } else if (kind == QLatin1String("pipe")) {
            // Never opened: reading a pipe with no writer would wait forever.
            QCOMPARE(::mkfifo(QFile::encodeName(dataFile()).constData(), 0600), 0);
        } else {
            if (kind == QLatin1String("random")) {
                // 64 KiB from seed 17, so every run writes the same bytes.
                before.resize(64 * 1024);
                QRandomGenerator rng(17);
                for (char& c : before)
                    c = char(rng.generate());
            } else if (kind == QLatin1String("truncated")) {
                before = soundDatabase();
                // More than three 4096-byte pages, so cutting to half plus 100 bytes still keeps
                // the first page whole. For example, 16384 bytes are cut to 8292.
                QVERIFY(before.size() > 3 * 4096);
                before.truncate(before.size() / 2 + 100);
            } else {
                // A sound header over pages of garbage.
                before = soundDatabase();
                // Every byte from offset 4096 on is overwritten with a fixed pattern, leaving the
                // first 4096 bytes as they were.
                for (qsizetype i = 4096; i < before.size(); ++i)
                    before[i] = char(i * 7);
            }
            writeAll(dataFile(), before);
        }

        // The stored answer goes to the one question start-up asks.
        MessageBox::setNextAnswer(yes);
        Run run;
        // Exactly one message is shown, a question that names the full path of data.dat.
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Question);
        const QString question = MessageBox::shown().first().text;
        QVERIFY2(question.contains(dataFile()), qPrintable(question));

        // Answered no: start-up ends with 1, nothing is set aside and the original is left byte
        // for byte, whatever its kind.
        if (!yes) {
            QCOMPARE(run.exitCode, std::optional<int>(1));
            QVERIFY(setAside().isEmpty());
            if (kind == QLatin1String("folder"))
                QCOMPARE(readAll(dataFile() + QStringLiteral("/inside")), QByteArray("kept"));
            else if (kind == QLatin1String("pipe"))
                QVERIFY(QFileInfo(dataFile()).exists() && !QFileInfo(dataFile()).isFile());
            else
                QCOMPARE(readAll(dataFile()), before);
            return;
        }
        // Answered yes: the window runs, and exactly one name is set aside. The question names it,
        // and it has the form data.dat.bad- followed by eight digits, a dash and six digits.
        QCOMPARE(run.exitCode, std::nullopt);
        const QStringList aside = setAside();
        QCOMPARE(aside.size(), 1);
        QVERIFY2(question.contains(aside.first()), qPrintable(question));
        QVERIFY(QRegularExpression(QStringLiteral("^data\\.dat\\.bad-\\d{8}-\\d{6}$"))
                    .match(aside.first())
                    .hasMatch());
        const QString kept = Paths::dataFolder() + aside.first();
        if (kind == QLatin1String("folder"))
            QCOMPARE(readAll(kept + QStringLiteral("/inside")), QByteArray("kept"));
        else if (kind == QLatin1String("pipe"))
            QVERIFY(QFileInfo(kept).exists() && !QFileInfo(kept).isFile());
        else
            QCOMPARE(readAll(kept), before);
        // A new data.dat serves this run and the next.
        QCOMPARE(checked(run.readerData.database.select(QStringLiteral("select * from systeminfo")))
                     .size(),
                 1);
    }

    // A table gone from a sound file is named when a book opens.
    void missingTable_openingABookNamesIt_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("caption");
        QTest::newRow("marks") << QStringLiteral("markinfo") << QStringLiteral("书签表");
        QTest::newRow("books") << QStringLiteral("fileinfo") << QStringLiteral("书籍表");
    }
    void missingTable_openingABookNamesIt() {
        QFETCH(QString, table);
        QFETCH(QString, caption);
        {
            Database db;
            QVERIFY(db.open(dataFile()).ok());
            QVERIFY(Schema::createTables(db).ok());
            QVERIFY(db.execute(QStringLiteral("drop table ") + table).ok());
        }
        QTemporaryDir books;
        const QString book = writeBook(books, QStringLiteral("缺表.txt"));
        // The window still starts, but the book is not shown. The one message is the opening
        // failure built from the table problem text, which names the table's caption and the
        // rebuild advice.
        Run run({QStringLiteral("quillory"), book});
        QCOMPARE(run.exitCode, std::nullopt);
        QVERIFY(!part<ReadingView>(run.reader)->isActive());
        QCOMPARE(MessageBox::shown().size(), 1);
        const QString text = MessageBox::shown().first().text;
        QCOMPARE(text, OpeningMessages::openFailedText(Schema::tableProblemText(table)));
        QVERIFY(text.contains(caption));
        QVERIFY(text.contains(QStringLiteral("重建数据库")));
    }

    // What the command line means.
    void commandLine_optionsAndNames_data() {
        // option and file are what parseCommandLine must return; an empty string means none.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("file");
        const QString dashed = QStringLiteral("-第一卷.txt"); // made by the test
        QTest::newRow("usage") << QStringList{"-h"} << "-h"
                               << "";
        QTest::newRow("rebuild") << QStringList{"-r"} << "-r"
                                 << "";
        // In the working folder there is no file named -h, so in the usage row -h is an option.
        // Only an existing dashed name counts as a book.
        QTest::newRow("book") << QStringList{"书.txt"} << ""
                              << "书.txt";
        QTest::newRow("existing file that looks like an option")
            << QStringList{dashed} << "" << dashed;
        QTest::newRow("after --") << QStringList{"--", "-h"} << ""
                                  << "-h";
        QTest::newRow("-- itself as a name") << QStringList{"--", "--"} << ""
                                             << "--";
        // Once a book is named, a following -h is neither an option nor a second book.
        QTest::newRow("option after the book") << QStringList{"书.txt", "-h"} << ""
                                               << "书.txt";
        // An unknown option is reported and the book after it is still taken.
        QTest::newRow("unknown option, then a book") << QStringList{"-x", "书.txt"} << "-x"
                                                     << "书.txt";
    }
    void commandLine_optionsAndNames() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, option);
        QFETCH(QString, file);
        QTemporaryDir dir;
        writeBook(dir, QStringLiteral("-第一卷.txt"), 1);
        const QString before = QDir::currentPath();
        // Names are resolved against the working folder, where the dashed book was written. The
        // folder is restored before the comparisons, so a failing comparison does not leave it
        // changed.
        QVERIFY(QDir::setCurrent(dir.path()));
        const Lifecycle::CommandLine line =
            Lifecycle::parseCommandLine(QStringList{QStringLiteral("quillory")} + arguments);
        QDir::setCurrent(before);
        QCOMPARE(line.option, option);
        QCOMPARE(line.file, file);
    }

    void commandLine_dashedNameOpensTheBook() {
        QTemporaryDir dir;
        // A book literally named -h in the working folder makes the name open as a book instead of
        // printing the usage text.
        const QString book = writeBook(dir, QStringLiteral("-h"));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        Run run({QStringLiteral("quillory"), QStringLiteral("-h")});
        QDir::setCurrent(before);
        QCOMPARE(run.exitCode, std::nullopt);
        QVERIFY(MessageBox::shown().isEmpty()); // no usage text
        QVERIFY(part<ReadingView>(run.reader)->isActive());
        // The name kept is the full path writeBook returned, not the bare -h.
        QCOMPARE(run.readerData.state.currentFileName, book);
    }

    // Books of 0 to 4 bytes: byte-order marks alone or cut short, sequences
    // of each encoding cut in the middle, line ends alone. Each starts from
    // the command line, then again with the record the first start left.
    void tinyBook_startsWithAndWithoutRecord_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QList<std::pair<const char*, QByteArray>> rows = {
            {"empty", QByteArray("")},
            {"one letter", QByteArray("a")},
            {"NUL", QByteArray(1, '\0')},
            {"CR", QByteArray("\r")},
            {"LF", QByteArray("\n")},
            {"CR LF", QByteArray("\r\n")},
            {"UTF-8 BOM alone", QByteArray("\xEF\xBB\xBF")},
            {"UTF-8 BOM cut", QByteArray("\xEF\xBB")},
            {"UTF-8 BOM first byte", QByteArray("\xEF")},
            {"UTF-8 BOM and a letter", QByteArray("\xEF\xBB\xBF"
                                                  "a")},
            {"UTF-8 BOM and a cut character", QByteArray("\xEF\xBB\xBF\xE4")},
            {"UTF-8 character cut", QByteArray("\xE4\xB8")},
            {"UTF-8 character", QByteArray("\xE4\xB8\xAD")},
            {"UTF-8 four bytes", QByteArray("\xF0\x9F\x98\x80")},
            {"UTF-16LE BOM alone", QByteArray("\xFF\xFE")},
            {"UTF-16LE BOM and half a unit", QByteArray("\xFF\xFE"
                                                        "a")},
            {"UTF-16LE BOM and a unit", QByteArray("\xFF\xFE"
                                                   "a\0",
                                                   4)},
            {"UTF-16LE lone high surrogate", QByteArray("\xFF\xFE\x3D\xD8")},
            {"UTF-16BE BOM alone", QByteArray("\xFE\xFF")},
            {"UTF-16BE BOM and half a unit", QByteArray("\xFE\xFF\x00", 3)},
            {"UTF-16BE lone low surrogate", QByteArray("\xFE\xFF\xDC\x00", 4)},
            {"FF alone", QByteArray("\xFF")},
            {"FE alone", QByteArray("\xFE")},
            {"GBK lead byte", QByteArray("\x81")},
            {"GBK character", QByteArray("\xD6\xD0")},
            {"GB18030 four bytes cut", QByteArray("\x81\x30\x81")},
            {"GB18030 four bytes", QByteArray("\x81\x30\x81\x30")},
        };
        for (const auto& [name, bytes] : rows)
            QTest::newRow(name) << bytes;
    }
    void tinyBook_startsWithAndWithoutRecord() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("小.txt"));
        QFile f(book);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
        f.close();
        // The first start makes the book's record and the second finds it. The four keys then page
        // over the book to the end and back, which must cope with empty or one-character text.
        for (int start = 0; start < 2; ++start) {
            MessageBox::clearShown();
            Run run({QStringLiteral("quillory"), book});
            QCOMPARE(run.exitCode, std::nullopt);
            // Shown, or refused with a message; either way the window runs.
            if (run.readerData.state.currentFileName != book)
                QVERIFY(!MessageBox::shown().isEmpty());
            else
                QVERIFY(part<ReadingView>(run.reader)->isActive());
            part<ReadingView>(run.reader)->setFocus();
            QTest::keyClick(part<ReadingView>(run.reader), Qt::Key_PageDown);
            QTest::keyClick(part<ReadingView>(run.reader), Qt::Key_End);
            QTest::keyClick(part<ReadingView>(run.reader), Qt::Key_PageUp);
            QTest::keyClick(part<ReadingView>(run.reader), Qt::Key_Home);
        }
        // Two starts leave at most one record, so the second start reused the first's record
        // instead of adding one.
        QVERIFY(booksIn(QFileInfo(Paths::dataFolder()).path()).size() <= 1);
    }

    // Names whose bytes are not UTF-8 read as text with those bytes escaped,
    // and lead back to the same bytes.
    void names_undecodableBytesRoundTrip_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::newRow("UTF-8") << QByteArray("/书/第一卷.txt") << QStringLiteral("/书/第一卷.txt");
        QTest::newRow("GBK") << QByteArray("/tmp/\xC4\xE3\xBA\xC3.txt")
                             << QStringLiteral("/tmp/\\xC4\\xE3\\xBA\\xC3.txt");
        QTest::newRow("UTF-8 and GBK")
            << QByteArray("/书/\xB5\xDA.txt") << QStringLiteral("/书/\\xB5\\xDA.txt");
        QTest::newRow("cut sequence at the end")
            << QByteArray("a\xE4\xB9") << QStringLiteral("a\\xE4\\xB9");
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QStringLiteral("\\xC0\\xAF");
        QTest::newRow("encoded surrogate")
            << QByteArray("\xED\xA0\x80") << QStringLiteral("\\xED\\xA0\\x80");
    }
    void names_undecodableBytesRoundTrip() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        // Converting bytes to a name and the name back to bytes must give the original both ways,
        // including the cut, overlong and surrogate sequences that UTF-8 decoding would reject.
        QCOMPARE(NativeNames::fromNative(bytes), name);
        QCOMPARE(NativeNames::toNative(name), bytes);
    }

    void names_gbkNamedBookOpensFromTheCommandLine() {
        QTemporaryDir dir;
        // "你好.txt" in GBK, made from its bytes.
        const QByteArray raw = QFile::encodeName(dir.path()) + "/\xC4\xE3\xBA\xC3.txt";
        const QByteArray text = QStringLiteral("　　第一章\n　　天地玄黄。\n").toUtf8();
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
        ::close(fd);

        // The temporary folder's clean-up goes by names and cannot reach it.
        struct Unlink {
            QByteArray path;
            ~Unlink() { ::unlink(path.constData()); }
        } unlink{raw};

        // The reader gets the escaped name and must turn it back into the original bytes to open
        // the file.
        const QString name = NativeNames::fromNative(raw);
        Run run({QStringLiteral("quillory"), name});
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(part<ReadingView>(run.reader)->isActive());
        QCOMPARE(part<ReadingView>(run.reader)->text().left(5), QStringLiteral("　　第一章"));
        // Shown and kept with the bytes escaped.
        QCOMPARE(run.readerData.state.currentFileName, name);
        QVERIFY(name.endsWith(QStringLiteral("/\\xC4\\xE3\\xBA\\xC3.txt")));
    }

    // Two real reader processes. With one instance set, the second hands its
    // book to the first and ends; with it off, or on another data folder,
    // both run.
    void instance_secondStart_data() {
        QTest::addColumn<bool>("oneInstance");
        QTest::addColumn<bool>("sameFolder");
        QTest::newRow("one instance") << true << true;
        QTest::newRow("several allowed") << false << true;
        QTest::newRow("other data folder") << true << false;
    }
    void instance_secondStart() {
        QFETCH(bool, oneInstance);
        QFETCH(bool, sameFolder);
        if (!QFileInfo(program()).isExecutable())
            QSKIP("the reader program is not built");
        QTemporaryDir homeA, homeB, books;
        const QString first = writeBook(books, QStringLiteral("第一本.txt"));
        const QString second = writeBook(books, QStringLiteral("第二本.txt"));
        // Both homes get a schema with the one-instance setting 1 or 0 before any reader starts.
        for (const QTemporaryDir* home : {&homeA, &homeB}) {
            QVERIFY(QDir().mkpath(home->path() + QStringLiteral("/Quillory")));
            Database db;
            QVERIFY(db.open(home->path() + QStringLiteral("/Quillory/data.dat")).ok());
            QVERIFY(Schema::createTables(db).ok());
            QVERIFY(db.execute(QStringLiteral("update systeminfo set 一个实例=?"),
                               {oneInstance ? QStringLiteral("1") : QStringLiteral("0")})
                        .ok());
        }

        const auto a = startReader(homeA.path(), {first});
        QVERIFY(a->waitForStarted());
        // Waiting until the first reader has recorded its book ensures it has finished starting
        // before the second one starts.
        QTRY_COMPARE_WITH_TIMEOUT(booksIn(homeA.path()), QStringList{first}, 15000);

        const QString secondHome = sameFolder ? homeA.path() : homeB.path();
        const auto b = startReader(secondHome, {second});
        QVERIFY(b->waitForStarted());
        // A handover is expected only when one instance is set and both readers share a folder.
        const bool handedOver = oneInstance && sameFolder;
        if (handedOver) {
            // A reader that hands over must leave on its own, with a normal exit and code 0.
            QVERIFY(b->waitForFinished(15000));
            QCOMPARE(b->exitStatus(), QProcess::NormalExit);
            QCOMPARE(b->exitCode(), 0);
        }
        // Whoever opened it, the second book now has its record.
        QTRY_VERIFY_WITH_TIMEOUT(booksIn(secondHome).contains(second), 15000);
        // Otherwise, the second reader must still be running after half a second.
        if (!handedOver) {
            QTest::qWait(500);
            QCOMPARE(b->state(), QProcess::Running);
        }
        QCOMPARE(a->state(), QProcess::Running);
        terminate(*b);
        terminate(*a);
        QCOMPARE(a->exitStatus(), QProcess::NormalExit);

        // Checked after both have ended: the first reader's last-opened value is the second book's
        // name followed by one space.
        if (handedOver) {
            // The first reader had the second book open at its close.
            Database db;
            QVERIFY(db.open(homeA.path() + QStringLiteral("/Quillory/data.dat")).ok());
            QCOMPARE(checked(db.select(QStringLiteral("select 最后打开 from systeminfo")))
                         .first()
                         .text(QStringLiteral("最后打开")),
                     second + QLatin1Char(' '));
        }
    }

    // Readers started at the same moment on one data folder, one instance
    // set: all but one hand their book over and end, and the one left has
    // every book and answers a later start too. Two that both found no one
    // would both keep running.
    void instance_racingStartsLeaveOneRunning_data() {
        QTest::addColumn<int>("starts");
        QTest::newRow("two") << 2;
        QTest::newRow("four") << 4;
    }
    void instance_racingStartsLeaveOneRunning() {
        QFETCH(int, starts);
        if (!QFileInfo(program()).isExecutable())
            QSKIP("the reader program is not built");
        QTemporaryDir home, books;
        QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/Quillory")));
        {
            Database db;
            QVERIFY(db.open(home.path() + QStringLiteral("/Quillory/data.dat")).ok());
            QVERIFY(Schema::createTables(db).ok());
            QVERIFY(db.execute(QStringLiteral("update systeminfo set 一个实例='1'")).ok());
        }
        QStringList names;
        for (int i = 0; i < starts; ++i)
            names << writeBook(books, QStringLiteral("第%1本.txt").arg(i + 1));

        // All readers are started back to back without waiting in between, so their claims race.
        std::vector<std::unique_ptr<QProcess>> readers;
        for (const QString& name : names)
            readers.push_back(startReader(home.path(), {name}));
        for (const auto& r : readers)
            QVERIFY(r->waitForStarted());
        const auto ended = [&] {
            return int(std::count_if(readers.begin(), readers.end(), [](const auto& r) {
                return r->state() == QProcess::NotRunning;
            }));
        };
        // All but one must end within 30 s, and each of those must end normally with code 0.
        QTRY_COMPARE_WITH_TIMEOUT(ended(), starts - 1, 30000);
        for (const auto& r : readers) {
            if (r->state() == QProcess::NotRunning) {
                QCOMPARE(r->exitStatus(), QProcess::NormalExit);
                QCOMPARE(r->exitCode(), 0);
            }
        }
        const auto running = std::find_if(readers.begin(), readers.end(), [](const auto& r) {
            return r->state() != QProcess::NotRunning;
        });
        QVERIFY(running != readers.end());
        const auto recorded = [&] {
            QStringList found = booksIn(home.path());
            found.sort();
            return found;
        };
        // Every book is recorded in the one data.dat. The names were made in sorted order (第1本 to
        // 第4本), so the sorted records compare equal.
        QTRY_COMPARE_WITH_TIMEOUT(recorded(), names, 30000);

        // A start after the race must hand over to the survivor and end with 0, while the survivor
        // keeps running.
        const QString late = writeBook(books, QStringLiteral("后来的.txt"));
        const auto third = startReader(home.path(), {late});
        QVERIFY(third->waitForFinished(30000));
        QCOMPARE(third->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(booksIn(home.path()).contains(late), 30000);
        QCOMPARE((*running)->state(), QProcess::Running);
        terminate(**running);
        QCOMPARE((*running)->exitStatus(), QProcess::NormalExit);
    }

    void instance_neverHandsOverToItself() {
        // Two windows of one process (as in tests): the second neither waits
        // for an answer the first cannot give nor sends it its book.
        const QString folder = Paths::dataFolder();
        // Claimed first in this process, the channel listens.
        InstanceChannel first;
        QCOMPARE(first.claim(folder, true, QString()), InstanceChannel::Outcome::Listening);
        QStringList handed;
        connect(&first, &InstanceChannel::bookHandedOver, this,
                [&](const QString& book) { handed << book; });
        QElapsedTimer clock;
        clock.start();
        // A second claim on the same folder in the same process comes back Alongside within 2 s.
        // The book is not handed to the first channel.
        QCOMPARE(InstanceChannel().claim(folder, true, QStringLiteral("/书.txt")),
                 InstanceChannel::Outcome::Alongside);
        QVERIFY(clock.elapsed() < 2000);
        QTest::qWait(200);
        QVERIFY(handed.isEmpty());
    }

    void instance_claimsAtOneMomentListenOnce() {
        // Claims released together on one folder, round after round: exactly
        // one listens. Unguarded, both find no one and both listen, the
        // second over the first's socket.
        constexpr int Rounds = 20;
        for (int round = 0; round < Rounds; ++round) {
            // A folder for each round, so one round's socket cannot meet another's.
            const QString folder = Paths::dataFolder() + QStringLiteral("/round%1").arg(round);
            std::mutex mutex;
            std::condition_variable changed;
            int ready = 0;
            int claimed = 0;
            std::vector<InstanceChannel::Outcome> outcomes;
            // Both threads wait until each is ready and then claim at once, so the claims overlap
            // as closely as threads allow.
            const auto claimer = [&] {
                InstanceChannel channel;
                std::unique_lock<std::mutex> lock(mutex);
                ++ready;
                changed.notify_all();
                changed.wait(lock, [&] { return ready == 2; });
                lock.unlock();
                const InstanceChannel::Outcome outcome = channel.claim(folder, true, QString());
                lock.lock();
                outcomes.push_back(outcome);
                ++claimed;
                changed.notify_all();
                // The listening channel stays up until both have claimed.
                changed.wait(lock, [&] { return claimed == 2; });
            };
            std::unique_ptr<QThread> a(QThread::create(claimer));
            std::unique_ptr<QThread> b(QThread::create(claimer));
            a->start();
            b->start();
            QVERIFY(a->wait());
            QVERIFY(b->wait());
            // Of the two outcomes, exactly one is Listening.
            QCOMPARE(
                std::count(outcomes.begin(), outcomes.end(), InstanceChannel::Outcome::Listening),
                1);
        }
    }

    void instance_leftoverSocketIsTakenOver() {
        // A reader that crashed leaves its socket file behind, which answers
        // no one: the next reader listens in its place.
        const QString folder = Paths::dataFolder();
        // A regular file is written where the socket lives. The claim must still listen and leave
        // a non-regular file, the socket, in its place.
        const QString socketFile =
            QDir(QDir::tempPath()).filePath(InstanceChannel::serverName(folder));
        writeAll(socketFile, "left over");
        InstanceChannel running;
        QCOMPARE(running.claim(folder, true, QString()), InstanceChannel::Outcome::Listening);
        QVERIFY(QFileInfo(socketFile).exists() && !QFileInfo(socketFile).isFile());
    }

    void instance_answersQLocalSocketStartsPastASilentOne() {
        // The socket is where QLocalServer kept it and speaks its bytes, so
        // starts of either kind meet; a start that connects and never writes
        // holds up neither the window nor the starts after it.
        const QString folder = Paths::dataFolder();
        InstanceChannel running;
        QCOMPARE(running.claim(folder, true, QString()), InstanceChannel::Outcome::Listening);
        const QFileInfo socketFile(
            QDir(QDir::tempPath()).filePath(InstanceChannel::serverName(folder)));
        // The socket file has no read or write bits for group or others.
        QCOMPARE(socketFile.permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        QStringList handed;
        connect(&running, &InstanceChannel::bookHandedOver, this,
                [&](const QString& book) { handed << book; });

        // This connection stays connected and never writes. The starts after it must still be
        // served.
        QLocalSocket silent;
        silent.connectToServer(InstanceChannel::serverName(folder));
        QVERIFY(silent.waitForConnected(5000));
        // One round with a book path and one with an empty string, which is handed over as it is.
        for (const QString& book : {QStringLiteral("/书/红楼梦.txt"), QString()}) {
            QLocalSocket start;
            start.connectToServer(InstanceChannel::serverName(folder));
            QVERIFY(start.waitForConnected(5000));
            QByteArray message;
            // QDataStream writes a QString as a four-byte length and then the characters.
            // Splitting after three bytes therefore cuts inside the length, and the listener must
            // wait for the rest.
            QDataStream out(&message, QIODevice::WriteOnly);
            out << book;
            // Split, as a busy socket may deliver it.
            start.write(message.left(3));
            start.flush();
            start.write(message.mid(3));
            QTRY_COMPARE(handed.size(), 1);
            QCOMPARE(handed.takeFirst(), book);
            // Each start is answered with the six bytes taken and a newline, once its book has
            // been handed over.
            QTRY_COMPARE(start.bytesAvailable(), qint64(6));
            QCOMPARE(start.readAll(), QByteArray("taken\n"));
        }
        // The silent connection is still open, so it was neither dropped nor allowed to block the
        // others.
        QCOMPARE(silent.state(), QLocalSocket::ConnectedState);
    }
};

QUILLORY_TEST_MAIN(TestHostileStart)

#include "tst_hostilestart.moc"
