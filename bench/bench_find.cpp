// Find and table-of-contents matching over a large novel, against grep -oP.
//
//   bench_find [size_mb] [source_file]
//
// A novel of size_mb MiB of GBK (default 50) is made by repeating source_file
// (default the GBK 红楼梦, see novelSource) and read as the reader reads it. For
// each pattern the reader's whole search (RegularExpression over the text, every match
// kept) is timed against `grep -oP` over the same text in UTF-8 with LF line
// ends, its output written to a file; a pattern with "\n" runs grep with -z, so that
// the whole file is one record and "\n" can match. Each figure is the best of
// three runs, printed as "<name> <value> <unit>" lines; the target lines
// print 1 when the reader takes at most three times grep's time.

#include "Novel.h"
#include "documents/DocumentReader.h"
#include "navigation/ContentsDialog.h"
#include "navigation/HeadingSequence.h"
#include "navigation/RegularExpression.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

double bestOf3(const std::function<double()>& run) {
    double best = run();
    for (int i = 1; i < 3; ++i)
        best = std::min(best, run());
    return best;
}

double grepMs(const QString& pattern, const QString& utf8File) {
    QStringList args{QStringLiteral("-oP")};
    if (pattern.contains(QLatin1String("\\n")))
        args << QStringLiteral("-z");
    args << pattern << utf8File;
    QProcess grep;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    grep.setProcessEnvironment(env);
    // Not /dev/null: grep notices it and stops at the first match.
    grep.setStandardOutputFile(utf8File + QStringLiteral(".out"));
    QElapsedTimer clock;
    clock.start();
    grep.start(QStringLiteral("grep"), args);
    if (!grep.waitForFinished(-1) || grep.exitCode() > 1) {
        std::fprintf(stderr, "grep failed: %s\n", qPrintable(grep.readAllStandardError()));
        return -1;
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double sizeMb = argc > 1 ? std::atof(argv[1]) : 50.0;
    const QString source =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : novelSource("gbk-simplified/红楼梦.txt");
    QTemporaryDir dir;
    const QString gbkFile = dir.filePath(QStringLiteral("novel.txt"));
    if (!makeNovel(source, gbkFile, qint64(sizeMb * 1024 * 1024))) {
        std::fprintf(stderr, "cannot make the novel from %s\n", qPrintable(source));
        return 1;
    }
    const DocumentReader::Result read = DocumentReader::read(gbkFile);
    if (read.status != DocumentReader::Status::Ok)
        return 1;
    const QString& text = read.text;
    // The same text in UTF-8, its line ends back to LF, for grep.
    const QString utf8File = dir.filePath(QStringLiteral("novel-utf8.txt"));
    {
        QString lf = text;
        lf.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QFile out(utf8File);
        if (!out.open(QIODevice::WriteOnly) || out.write(lf.toUtf8()) < 0)
            return 1;
    }
    std::printf("text_units %lld units\n", static_cast<long long>(text.size()));

    const QList<ContentsDialog::Pattern> builtIn = ContentsDialog::builtInPatterns();
    const struct {
        const char* name;
        QString pattern;
    } cases[] = {
        {"find_char", QStringLiteral("第")},
        {"find_word", QStringLiteral("宝玉")},
        {"find_common", QStringLiteral("的")},
        {"find_regex_many", QStringLiteral("[宝黛]玉")},
        {"find_none", QStringLiteral("没有这样的句子")},
        {"find_dot", QStringLiteral("第.章")},
        {"toc_pattern1", builtIn.at(0).expression},
        {"toc_pattern2", builtIn.at(1).expression},
        {"toc_pattern3", builtIn.at(2).expression},
    };
    bool allMet = true;
    for (const auto& c : cases) {
        RegularExpression re;
        if (!re.setPattern(c.pattern)) {
            std::fprintf(stderr, "%s: %s\n", c.name, qPrintable(re.errorText()));
            return 1;
        }
        int count = 0;
        const double ours = bestOf3([&] {
            QElapsedTimer clock;
            clock.start();
            count = re.execute(text).count();
            return double(clock.nsecsElapsed()) / 1e6;
        });
        const double grep = bestOf3([&] { return grepMs(c.pattern, utf8File); });
        const bool met = grep > 0 && ours <= 3 * grep;
        allMet = allMet && met;
        std::printf("%s_matches %d count\n", c.name, count);
        std::printf("%s_ours %.1f ms\n", c.name, ours);
        std::printf("%s_grep %.1f ms\n", c.name, grep);
        std::printf("%s_within_3x_grep %d bool\n", c.name, met ? 1 : 0);
        // What the contents dialog does at once, between slices, with the
        // matches: weigh them as chapters and look for a list of contents.
        const MatchList found = re.execute(text);
        const double weigh = bestOf3([&] {
            QElapsedTimer clock;
            clock.start();
            HeadingSequence::score(found, int(text.size()));
            HeadingSequence::leadingContents(found);
            return double(clock.nsecsElapsed()) / 1e6;
        });
        std::printf("%s_weigh_headings %.1f ms\n", c.name, weigh);
        std::fflush(stdout);
    }
    std::printf("all_within_3x_grep %d bool\n", allMet ? 1 : 0);
    return 0;
}
