// The EPUB plug-in on a real novel: 西游记 (UTF-8) made into an EPUB with a
// chapter per 回, once and as ten copies in one book (about 20 MB of text),
// converted through the reader's plug-in host and then read as the reader
// reads it. The conversion runs while the reader waits for the book.
//   bench_epub [KEEP.epub]   also keeps the one-copy book at KEEP.epub

#include "Novel.h"
#include "documents/DocumentReader.h"
#include "documents/PluginHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <ctime>
#include <zip.h>

namespace {

// CPU time of this thread in ms: the machine may be busy with other work,
// which wall time would count too.
double cpuMs() {
    // Zero-initialised before clock_gettime fills in seconds and nanoseconds for this thread
    // alone.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Both parts become milliseconds: 2 s and 500000 ns give 2000 + 0.5 = 2000.5 ms.
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Builds one XHTML chapter as UTF-8, with the escaped heading used both as the title and as an h2,
// then one paragraph per line.
QByteArray page(const QString& heading, const QStringList& lines) {
    QString html = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html "
                                  "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>") +
                   heading.toHtmlEscaped() + QStringLiteral("</title></head><body>\n<h2>") +
                   heading.toHtmlEscaped() + QStringLiteral("</h2>\n");
    for (const QString& line : lines) {
        // Blank or whitespace-only lines give no paragraph, so a chapter with only blank lines
        // holds just its heading. Kept lines are trimmed and escaped.
        if (!line.trimmed().isEmpty())
            html +=
                QStringLiteral("<p>") + line.trimmed().toHtmlEscaped() + QStringLiteral("</p>\n");
    }
    return (html + QStringLiteral("</body></html>\n")).toUtf8();
}

// Splits the text, repeated `copies` times, into chapters at each heading line, then writes a
// minimal EPUB zip at `path`. Returns false if the zip cannot be created, an entry cannot be
// added, or closing fails.
bool writeEpub(const QString& path, const QString& text, int copies) {
    // Matches at the start of the trimmed line: 第, then one to eight characters, then 回. For
    // example, 第一百回 matches with three characters between.
    static const QRegularExpression heading(QStringLiteral("^第.{1,8}回"));
    QList<QByteArray> chapters;
    // Text before the first heading goes into a chapter titled 开篇. Title and lines carry over
    // between copies, so the tail of one copy joins the text before the first heading of the next
    // copy.
    QString title = QStringLiteral("开篇");
    QStringList lines;
    for (int c = 0; c < copies; ++c) {
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            // The source is a CRLF file, so each split line may end in a carriage return.
            const QString l = QString(line).remove(QLatin1Char('\r'));
            if (heading.match(l.trimmed()).hasMatch()) {
                // A heading closes the chapter gathered so far and becomes the title of the next
                // one. If the text starts with a heading, the first chapter is an empty 开篇.
                chapters << page(title, lines);
                title = l.trimmed();
                lines.clear();
            } else {
                lines << l;
            }
        }
    }
    // The lines after the last heading are flushed here, because no further heading closes them.
    chapters << page(title, lines);

    // The ids are c0, c1, and so on, with hrefs relative to OEBPS where the package file lives.
    // The spine lists the chapters in the order they were cut.
    QByteArray manifest, spine;
    for (int i = 0; i < chapters.size(); ++i) {
        manifest += QStringLiteral("<item id=\"c%1\" href=\"Text/c%1.xhtml\" "
                                   "media-type=\"application/xhtml+xml\"/>\n")
                        .arg(i)
                        .toUtf8();
        spine += QStringLiteral("<itemref idref=\"c%1\"/>\n").arg(i).toUtf8();
    }
    const QByteArray container =
        "<?xml version=\"1.0\"?><container version=\"1.0\" "
        "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
        "<rootfile full-path=\"OEBPS/content.opf\" "
        "media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
    const QByteArray opf = "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
                           "version=\"3.0\"><manifest>\n" +
                           manifest + "</manifest><spine>\n" + spine + "</spine></package>";
    int error = 0;
    // ZIP_TRUNCATE replaces whatever already exists at `path`.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return false;
    // With freep set to 0, libzip neither copies nor frees the buffer and reads it only when
    // zip_close writes the archive. The bytes must therefore still be alive at that point.
    auto add = [z](const QString& name, const QByteArray& bytes) {
        zip_source_t* s = zip_source_buffer(z, bytes.constData(), bytes.size(), 0);
        return s && zip_file_add(z, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8) >= 0;
    };
    // mimetype is added first, then the container and the package file. The && chain stops at the
    // first failed add.
    bool ok = add(QStringLiteral("mimetype"), "application/epub+zip") &&
              add(QStringLiteral("META-INF/container.xml"), container) &&
              add(QStringLiteral("OEBPS/content.opf"), opf);
    for (int i = 0; ok && i < chapters.size(); ++i)
        ok = add(QStringLiteral("OEBPS/Text/c%1.xhtml").arg(i), chapters[i]);
    // zip_close runs even after a failed add, so the handle is released either way. The result is
    // true only if every add and the close succeeded.
    return zip_close(z) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QFile source(novelSource("utf8-crlf-simplified/西游记.txt"));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no novel to make the book from\n");
        return 1;
    }
    // Decoded once and reused for both the one-copy and the ten-copy book.
    const QString text = QString::fromUtf8(source.readAll());
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("plugins.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write(QStringLiteral("[插件]\n数目=1\n1=plugins/libquillory-epub.so\n").toUtf8());
    ini.close();
    PluginHost host;
    // A tail-extension count other than exactly one is reported below as the plug-in not being
    // found.
    host.discover({ini.fileName(), {QStringLiteral(QUILLORY_BUILD_DIR)}});
    if (host.tailExtensions().size() != 1) {
        std::fprintf(stderr, "the EPUB plug-in was not found in %s/plugins\n", QUILLORY_BUILD_DIR);
        return 1;
    }

    for (const int copies : {1, 10}) {
        const QString book = dir.filePath(QStringLiteral("西游记%1.epub").arg(copies));
        if (!writeEpub(book, text, copies))
            return 1;
        if (copies == 1 && argc > 1)
            QFile::copy(book, QString::fromLocal8Bit(argv[1]));
        const qint64 epubBytes = QFile(book).size();
        // Starting at 1e9 ensures the first run sets every best. Each best is taken separately, so
        // the three figures may come from different runs.
        double best = 1e9, bestRead = 1e9, bestCpu = 1e9;
        qsizetype length = 0;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer t;
            t.start();
            // This is thread CPU time, so any work the host does on other threads or in other
            // processes is not counted.
            const double cpu = cpuMs();
            const QString converted = host.offer(book);
            const double convert = t.nsecsElapsed() / 1e6;
            bestCpu = std::min(bestCpu, cpuMs() - cpu);
            t.restart();
            const DocumentReader::Result doc = DocumentReader::read(converted);
            const double read = t.nsecsElapsed() / 1e6;
            // The converted file is removed so the next run converts from scratch.
            QFile::remove(converted);
            length = doc.text.size();
            best = std::min(best, convert);
            bestRead = std::min(bestRead, read);
        }
        std::printf("%2d copies: EPUB %5.1f MB, text %8lld UTF-16 units: convert %6.1f ms "
                    "(CPU %6.1f ms), read the converted file %5.1f ms (best of 3)\n",
                    copies, epubBytes / 1e6, static_cast<long long>(length), best, bestCpu,
                    bestRead);
    }
    return 0;
}
