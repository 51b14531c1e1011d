#include "documents/PluginHost.h"

#include "QuilloryPlugin.h"
#include "documents/FileNames.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QStringDecoder>
#include <map>

namespace {

const QString kSection = QStringLiteral("插件");

// plugins.ini is UTF-8, or GB18030 when it is not valid UTF-8 (the code page
// a Chinese Windows system writes it in).
QString decodeIni(const QByteArray& bytes) {
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return CodePage::fromGb18030(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The keys of one section of an INI file, as the Windows profile functions
// read them: section and key names without regard to case, blanks around
// names and values dropped, lines starting with ';' ignored, the first of
// two equal keys winning.
QList<std::pair<QString, QString>> readSection(const QString& iniFile, const QString& section) {
    QList<std::pair<QString, QString>> keys;
    QFile file(iniFile);
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    bool inSection = false;
    const QStringList lines = decodeIni(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq < 0)
            continue;
        keys.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return keys;
}

QString value(const QList<std::pair<QString, QString>>& keys, const QString& key) {
    for (const auto& [k, v] : keys) {
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    }
    return QString();
}

// An integer as the profile functions read one: leading digits, an optional
// minus sign, anything else 0.
int leadingInteger(const QString& text) {
    qsizetype i = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        ++i;
    qint64 n = 0;
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
        n = n * 10 + (text.at(i).unicode() - u'0');
        if (n > 1000000)
            break;
    }
    return static_cast<int>(negative ? -n : n);
}

// The library a plugins.ini name stands for: the first folder holding it.
// Names that are absolute or leave their folder name no library.
QString libraryPath(const QString& name, const QStringList& folders) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
        QDir::isAbsolutePath(name))
        return QString();
    for (const QString& folder : folders) {
        const QString root = QDir::cleanPath(folder);
        const QString path = QDir::cleanPath(root + QLatin1Char('/') + name);
        if (!path.startsWith(root + QLatin1Char('/')))
            continue;
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QString callText(QLibrary& library, const char* symbol) {
    const auto fn = reinterpret_cast<QuilloryPluginTextFn>(library.resolve(symbol));
    if (!fn)
        return QString();
    const char16_t* text = fn(3);
    return text ? QString::fromUtf16(text) : QString();
}

QString keyword(const QString& entry) {
    return entry.left(entry.indexOf(QLatin1Char('=')));
}

// The library stored for a keyword: of two entries with the same keyword
// (compared without regard to case), the first one's.
QString storedPath(const QStringList& list, const QString& key) {
    for (const QString& entry : list) {
        if (keyword(entry).compare(key, Qt::CaseInsensitive) == 0)
            return entry.mid(entry.indexOf(QLatin1Char('=')) + 1);
    }
    return QString();
}

// The longest refusal a plug-in may have shown; the rest is cut.
constexpr qsizetype kMaxRefusal = 200;

QString tryPlugin(const QString& libraryFile, const QString& fileName,
                  PluginHost::Outcome* outcome) {
    QLibrary library(libraryFile);
    if (!library.load())
        return QString();
    QString converted;
    if (const auto read = reinterpret_cast<QuilloryPluginReadFn>(library.resolve("ReadExtFile"))) {
        const char16_t* name = read(reinterpret_cast<const char16_t*>(fileName.utf16()));
        if (name)
            converted = QString::fromUtf16(name);
    }
    if (outcome) {
        if (!converted.isEmpty()) {
            outcome->plugin = libraryFile;
            outcome->refusal.clear();
        } else if (outcome->refusal.isEmpty()) {
            QString refusal = callText(library, "ReadExtFileError").left(kMaxRefusal);
            // Plug-ins written for Windows break lines with CR LF, or a lone
            // CR; the reader's texts use LF.
            refusal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
            if (!refusal.trimmed().isEmpty()) {
                outcome->plugin = libraryFile;
                outcome->refusal = refusal;
            }
        }
    }
    library.unload();
    return converted;
}

} // namespace

void PluginHost::discover(const Places& places) {
    headExt_.clear();
    tailExt_.clear();
    const QList<std::pair<QString, QString>> keys = readSection(places.iniFile, kSection);
    const int count = leadingInteger(value(keys, QStringLiteral("数目")));
    // Entries 1 to 数目, in one pass over the keys: neither a huge 数目 nor
    // a file of many keys costs their product.
    std::map<int, QString> entries;
    for (const auto& [k, v] : keys) {
        bool ok = false;
        const int i = k.toInt(&ok);
        if (ok && i >= 1 && i <= count && k == QString::number(i))
            entries.emplace(i, v); // the first of two equal keys wins
    }
    for (const auto& [i, name] : entries) {
        const QString path = libraryPath(name, places.folders);
        if (path.isEmpty())
            continue;
        QLibrary library(path);
        if (!library.load())
            continue;
        if (callText(library, "PluginType") == QLatin1String("FileOpen") &&
            library.resolve("UrlPosition") && library.resolve("UrlKeyWord")) {
            const QString position = callText(library, "UrlPosition");
            const QString entry = callText(library, "UrlKeyWord") + QLatin1Char('=') + path;
            (position == QLatin1String("head") ? headExt_ : tailExt_).append(entry);
        }
        library.unload();
    }
}

QList<FileFilter> PluginHost::filters(const QList<FileFilter>& design) const {
    FileFilter all{QStringLiteral("所有支持的格式"), {QStringLiteral("*.txt")}};
    QList<FileFilter> entries = design;
    for (const QString& entry : tailExt_) {
        const QString k = keyword(entry);
        entries.prepend({k.mid(1) + QStringLiteral("文件(*") + k + u')', {u'*' + k}});
        all.patterns << u'*' + k;
    }
    entries.prepend(all);
    return entries;
}

QString PluginHost::offer(const QString& fileName, Outcome* outcome) const {
    if (outcome)
        *outcome = Outcome();
    const QString key = FileNames::matchKey(fileName);
    for (const QString& entry : headExt_) {
        const QString k = keyword(entry);
        if (key.startsWith(k)) {
            const QString converted = tryPlugin(storedPath(headExt_, k), fileName, outcome);
            if (!converted.isEmpty())
                return converted;
        }
    }
    for (const QString& entry : tailExt_) {
        const QString k = keyword(entry);
        if (key.contains(k)) {
            const QString converted = tryPlugin(storedPath(tailExt_, k), fileName, outcome);
            if (!converted.isEmpty())
                return converted;
        }
    }
    return QString();
}

bool PluginHost::ownsExtension(const QString& fileName) const {
    const QString key = FileNames::matchKey(fileName);
    for (const QString& entry : tailExt_) {
        const QString k = keyword(entry);
        if (!k.isEmpty() && key.endsWith(k))
            return true;
    }
    return false;
}
