/*
 * Reads, checks, applies and lists skin style sheets. read() checks in order that the path is a
 * regular file, can be read and is within the size limit; it then decodes the text, refuses an
 * empty one, runs syntaxProblem and finally renames old selectors. applyToApplication() and
 * listenForParseFailure() share parseFailed and previousHandler. The handler is installed only
 * while a sheet is set and a probe widget is polished, and the earlier sheet is restored when Qt
 * complained. describe() takes a skin's name and description from its opening comment. listed()
 * gathers skins from the folders that folders() returns.
 */
#include "app/SkinFile.h"

#include "app/SkinSelectors.h"
#include "platform/CodePage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QWidget>
#include <algorithm>

#ifndef QUILLORY_DATA_FROM_BIN
// The installed data folder, relative to the executable's folder; a build can define the macro to
// override it.
#define QUILLORY_DATA_FROM_BIN "../share/quillory"
#endif

namespace SkinFile {

namespace {

QString decode(const QByteArray& bytes) {
    // Strict UTF-8 first; any invalid sequence sends the whole byte array to GB18030. Text that is
    // pure ASCII is valid UTF-8 and stays on this path.
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return CodePage::fromGb18030(bytes);
    return text;
}

// Qt reports a style sheet it cannot parse as a warning, not to the caller:
// a message handler listens while a sheet is tried.
bool parseFailed = false;
QtMessageHandler previousHandler = nullptr;

void listenForParseFailure(QtMsgType type, const QMessageLogContext& context, const QString& m) {
    // Only parse failures are swallowed; every other message still reaches the handler that was
    // installed before.
    if (m.startsWith(QLatin1String("Could not parse")))
        parseFailed = true;
    else if (previousHandler)
        previousHandler(type, context, m);
}

} // namespace

Loaded read(const QString& path) {
    Loaded loaded;
    // A pipe or a device would block or never end.
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile()) {
        loaded.problem = QStringLiteral("这不是普通文件。");
        return loaded;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        loaded.problem = QStringLiteral("无法读取这个文件。");
        return loaded;
    }
    // Read one byte past the limit: a file that grows while it is read is
    // refused as well.
    const QByteArray bytes = file.read(MaxBytes + 1);
    // For example, a file of exactly 1,048,576 bytes passes, while one more byte makes the read
    // return 1,048,577 bytes and the file is refused.
    if (bytes.size() > MaxBytes) {
        loaded.problem = QStringLiteral("这个文件太大了：皮肤文件不能超过 1 MB。");
        return loaded;
    }
    const QString sheet = decode(bytes);
    // Text made only of whitespace counts as empty.
    if (sheet.trimmed().isEmpty()) {
        loaded.problem = QStringLiteral("这个文件是空的。");
        return loaded;
    }
    if (const QString fault = syntaxProblem(sheet); !fault.isEmpty()) {
        loaded.problem = fault;
        return loaded;
    }
    // Renaming runs only on text that passed the syntax check.
    loaded.sheet = SkinSelectors::withCurrentNames(sheet);
    return loaded;
}

QString syntaxProblem(const QString& sheet) {
    int line = 1;
    int depth = 0;
    int openedOn = 0; // line of the outermost open brace
    const int n = int(sheet.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sheet.at(i);
        if (c == QLatin1Char('\n')) {
            ++line;
        } else if (c == QLatin1Char('/') && i + 1 < n && sheet.at(i + 1) == QLatin1Char('*')) {
            const int startLine = line;
            const int end = int(sheet.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0)
                return QStringLiteral("第 %1 行的注释没有结束。").arg(startLine);
            // The newlines inside the comment are added so later faults report the right line. i
            // is left on the closing '/', and the loop's ++i steps past it.
            line += int(QStringView(sheet).mid(i, end - i).count(QLatin1Char('\n')));
            i = end + 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int startLine = line;
            int j = i + 1;
            // A string ends at its matching quote or at a newline, which leaves it unpaired. A
            // backslash skips the next character, so 'a\'b' is one string.
            while (j < n && sheet.at(j) != c && sheet.at(j) != QLatin1Char('\n')) {
                if (sheet.at(j) == QLatin1Char('\\'))
                    ++j;
                ++j;
            }
            if (j >= n || sheet.at(j) != c)
                return QStringLiteral("第 %1 行的引号没有配对。").arg(startLine);
            i = j;
        } else if (c == QLatin1Char('{')) {
            // Only a brace opened at depth 0 records its line, so a nested brace never moves
            // openedOn.
            if (depth++ == 0)
                openedOn = line;
        } else if (c == QLatin1Char('}')) {
            if (--depth < 0)
                return QStringLiteral("第 %1 行多了一个“}”。").arg(line);
        }
    }
    if (depth > 0)
        return QStringLiteral("第 %1 行的“{”没有对应的“}”。").arg(openedOn);
    return QString();
}

bool applyToApplication(const QString& sheet) {
    const QString before = qApp->styleSheet();
    parseFailed = false;
    previousHandler = qInstallMessageHandler(listenForParseFailure);
    qApp->setStyleSheet(sheet);
    {
        // Qt parses the sheet when a widget is first styled by it: with no
        // window open yet (start-up) nothing else would.
        QWidget probe;
        // The probe is destroyed at the closing brace, before the handler is removed.
        probe.ensurePolished();
    }
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    if (parseFailed)
        qApp->setStyleSheet(before);
    return !parseFailed;
}

QString refusedText() {
    return QStringLiteral("这个文件不是有效的样式表。");
}

namespace {

// Joins the lines of a paragraph: Chinese runs on, words get a blank.
QString joinLines(const QStringList& lines) {
    QString joined;
    for (const QString& line : lines) {
        // A blank is added only when both the end of the text so far and the start of the next
        // line are ASCII. For example, "dark" and "theme" become "dark theme", while Chinese lines
        // join directly. The paragraph lines are never empty, so front() has a character to read.
        if (!joined.isEmpty() && joined.back().unicode() < 0x80 && line.front().unicode() < 0x80)
            joined += QLatin1Char(' ');
        joined += line;
    }
    return joined;
}

} // namespace

Described describe(const QString& path) {
    // The opening comment is near the top; a skin is at most MaxBytes long.
    constexpr qint64 kHead = 16 * 1024;
    Described described;
    described.path = path;
    // This fallback name stays whenever no usable opening comment is found.
    described.name = QFileInfo(path).completeBaseName();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return described;
    const QString text = decode(file.read(kHead)).trimmed();
    // The comment must be the very first thing in the file, apart from leading whitespace.
    if (!text.startsWith(QLatin1String("/*")))
        return described;
    const qsizetype end = text.indexOf(QLatin1String("*/"), 2);
    if (end < 0)
        return described;
    // The comment's lines without their frame of asterisks, blank lines as
    // empty strings.
    QStringList lines;
    for (QString line : text.mid(2, end - 2).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        // Every leading asterisk is stripped, so " * 夜读" becomes "夜读" and a line of only asterisks
        // counts as blank.
        while (line.startsWith(QLatin1Char('*')))
            line.remove(0, 1);
        lines << line.trimmed();
    }
    qsizetype i = 0;
    while (i < lines.size() && lines[i].isEmpty())
        ++i;
    if (i == lines.size())
        return described;
    // The first non-blank line becomes the name. Blank lines are then skipped, and the lines up to
    // the next blank form the description. For the example in the header, "(anything else)" is
    // never read.
    described.name = lines[i++];
    while (i < lines.size() && lines[i].isEmpty())
        ++i;
    QStringList paragraph;
    while (i < lines.size() && !lines[i].isEmpty())
        paragraph << lines[i++];
    described.description = joinLines(paragraph);
    return described;
}

QList<Described> listed(const QStringList& folders) {
    QStringList names;
    QList<Described> skins;
    for (const QString& folder : folders) {
        for (const QString& name :
             QDir(folder).entryList({QStringLiteral("*.qss")}, QDir::Files | QDir::Readable)) {
            // Duplicates are detected by file name alone; folders are visited in order, so the
            // earlier folder's copy is kept.
            if (names.contains(name))
                continue;
            names << name;
            skins << describe(QDir(folder).filePath(name));
        }
    }
    // Sorted by file name, not by the name the skin gives itself.
    std::sort(skins.begin(), skins.end(), [](const Described& a, const Described& b) {
        return QFileInfo(a.path).fileName() < QFileInfo(b.path).fileName();
    });
    return skins;
}

QStringList folders(const QString& executableFolder) {
    QStringList found;
    for (const QString& candidate :
         {executableFolder + QStringLiteral("skins"),
          QDir::cleanPath(executableFolder + QStringLiteral(QUILLORY_DATA_FROM_BIN "/skins"))}) {
        // Each candidate is compared after cleanPath, so when both candidates resolve to the same
        // folder it is listed only once. executableFolder needs its trailing "/", or "skins" would
        // be glued onto the folder name.
        if (QDir(candidate).exists() && !found.contains(QDir::cleanPath(candidate)))
            found << QDir::cleanPath(candidate);
    }
    return found;
}

} // namespace SkinFile
