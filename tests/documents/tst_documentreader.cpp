// Reading a file from disk: what bad files give.

#include "documents/DocumentReader.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

// Each test writes its files into dir_, which is removed when the test object goes.
class TestDocumentReader : public QObject {
    Q_OBJECT
private slots:
    void read_goodFile();
    void read_unreadableFiles();
    void read_emptyFile();
    void read_fileTooLargeIsRefusedWithoutReading();

private:
    // Writes the bytes exactly as given, with no encoding applied. Returns an empty path when the
    // file cannot be created.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir_;
};

void TestDocumentReader::read_goodFile() {
    const QString path = write(QStringLiteral("三国.TXT"), QByteArray("\xD6\xD0\xCE\xC4\n"));
    const DocumentReader::Result r = DocumentReader::read(path);
    QCOMPARE(r.status, DocumentReader::Status::Ok);
    // An upper-case .TXT name is read like any other, and the trailing newline comes back as \r.
    QCOMPARE(r.text, QStringLiteral("中文\r"));
}

void TestDocumentReader::read_unreadableFiles() {
    QCOMPARE(DocumentReader::read(dir_.filePath(QStringLiteral("missing.txt"))).status,
             DocumentReader::Status::CannotRead);
    // A folder cannot be read as a book.
    QCOMPARE(DocumentReader::read(dir_.path()).status, DocumentReader::Status::CannotRead);
    // The name is case-sensitive: no other spelling opens the file.
    write(QStringLiteral("Book.txt"), "abc");
    QCOMPARE(DocumentReader::read(dir_.filePath(QStringLiteral("book.txt"))).status,
             DocumentReader::Status::CannotRead);

    const QString locked = write(QStringLiteral("locked.txt"), "abc");
    // Clears every permission bit, so an ordinary user cannot open the file.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // This check comes after the permissions are cleared because the root user can open the file
    // regardless.
    if (::geteuid() == 0)
        QSKIP("root reads files without permission");
    QCOMPARE(DocumentReader::read(locked).status, DocumentReader::Status::CannotRead);
}

void TestDocumentReader::read_emptyFile() {
    const DocumentReader::Result r = DocumentReader::read(write(QStringLiteral("empty.txt"), {}));
    // An empty file is not an error: the status is Ok and the text is empty.
    QCOMPARE(r.status, DocumentReader::Status::Ok);
    QVERIFY(r.text.isEmpty());
}

void TestDocumentReader::read_fileTooLargeIsRefusedWithoutReading() {
    // A sparse 2 GiB file: takes no disk space, and must not be read.
    const QString path = dir_.filePath(QStringLiteral("huge.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Resizing without writing makes a sparse file of 2 GiB. File systems that refuse this skip
    // the test.
    if (!f.resize(qint64(2) * 1024 * 1024 * 1024))
        QSKIP("the file system cannot hold a sparse file of 2 GiB");
    f.close();
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(DocumentReader::read(path).status, DocumentReader::Status::TooLarge);
    // Finishing in under a second shows the size was refused before any reading began.
    QVERIFY(timer.elapsed() < 1000);
}

QUILLORY_TEST_MAIN(TestDocumentReader)
#include "tst_documentreader.moc"
