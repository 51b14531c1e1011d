#include "navigation/RegularExpression.h"

#include <QElapsedTimer>
#include <cstring>
#include <utility>

namespace {

// Line ends of all three kinds for ".", "$" and the multi-line "^" (ANYCRLF),
// and for "\R" (BSR_ANYCRLF).
const QString EnginePrefix = QStringLiteral("(*ANYCRLF)(*BSR_ANYCRLF)");

// The engine's messages for the mistakes people make in a pattern, in the
// reader's language. Others are shown as the engine words them.
QString problemInChinese(const QString& message) {
    static const std::pair<const char*, const char*> known[] = {
        {"missing closing parenthesis", "缺少右括号“)”"},
        {"missing terminating ] for character class", "字符类缺少右方括号“]”"},
        {"quantifier does not follow a repeatable item", "“*”“+”“?”或“{}”前面没有可以重复的内容"},
        {"\\ at end of pattern", "末尾是单独的反斜杠“\\”"},
        {"unmatched closing parenthesis", "右括号“)”没有对应的左括号"},
        {"range out of order in character class", "字符类中范围的上下限颠倒"},
        {"numbers out of order in {} quantifier", "“{}”中的数字顺序颠倒"},
        {"number too big in {} quantifier", "“{}”中的数字太大"},
        {"unrecognized character follows \\", "反斜杠后面是无法识别的字符"},
        {"lookbehind assertion is not fixed length", "向后查找的内容长度不固定"},
        {"reference to non-existent subpattern", "引用了不存在的分组"},
        {"missing ) after (?# comment", "注释缺少右括号“)”"},
    };
    for (const auto& [english, chinese] : known) {
        if (message.compare(QLatin1String(english), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(chinese);
    }
    return message;
}

// Whether the text holds any surrogate at all: four units a step, which
// keeps up with memory on a 50 MB book. Most books have none.
bool hasSurrogates(const QString& text) {
    const char16_t* d = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype i = 0;
    constexpr quint64 Mask = 0xF800F800F800F800ULL;
    constexpr quint64 Surrogate = 0xD800D800D800D800ULL;
    constexpr quint64 Low = 0x0001000100010001ULL;
    constexpr quint64 High = 0x8000800080008000ULL;
    for (; i + 4 <= n; i += 4) {
        quint64 word;
        std::memcpy(&word, d + i, sizeof word);
        // A lane of x is zero exactly where the unit is a surrogate.
        const quint64 x = (word & Mask) ^ Surrogate;
        if ((x - Low) & ~x & High)
            break;
    }
    for (; i < n; ++i) {
        if ((d[i] & 0xF800) == 0xD800)
            return true;
    }
    return false;
}

// Lone surrogates are not UTF-16 and the engine must not see them; U+FFFD
// takes their place, one unit for one, so offsets stay the same.
QString matchableText(const QString& text) {
    if (!hasSurrogates(text) || QStringView(text).isValidUtf16())
        return text;
    QString copy = text;
    const qsizetype n = copy.size();
    QChar* d = copy.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate())
            ++i;
        else if (d[i].isSurrogate())
            d[i] = QChar::ReplacementCharacter;
    }
    return copy;
}

} // namespace

QString matchOnOneLine(QString text) {
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString RegularExpression::enginePattern(const QString& pattern, QList<int>* origins) {
    QString out;
    QList<int> from;
    out.reserve(pattern.size() + 8);
    auto put = [&](const QString& s, int origin) {
        out += s;
        for (qsizetype k = 0; k < s.size(); ++k)
            from.append(origin);
    };

    bool inClass = false;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\\' && i + 1 < n) {
            const QChar e = pattern.at(i + 1);
            if (e == u'n') {
                put(inClass ? QStringLiteral("\\r\\n") : QStringLiteral("\\R"), int(i));
                ++i;
                continue;
            }
            if (!inClass && e == u'r' && i + 3 < n && pattern.at(i + 2) == u'\\' &&
                pattern.at(i + 3) == u'n') {
                put(QStringLiteral("\\R"), int(i));
                i += 3;
                continue;
            }
            put(pattern.mid(i, 2), int(i));
            ++i;
            continue;
        }
        if (!inClass && c == u'[') {
            inClass = true;
            put(QString(c), int(i));
            // "]" first in a class, or first after "^", is a literal.
            if (i + 1 < n && pattern.at(i + 1) == u'^') {
                put(QStringLiteral("^"), int(++i));
            }
            if (i + 1 < n && pattern.at(i + 1) == u']')
                put(QStringLiteral("]"), int(++i));
            continue;
        }
        if (inClass && c == u']')
            inClass = false;
        put(QString(c), int(i));
    }

    if (origins) {
        *origins = QList<int>(EnginePrefix.size(), 0);
        origins->append(from);
    }
    return EnginePrefix + out;
}

bool RegularExpression::setPattern(const QString& pattern) {
    pattern_ = pattern;
    regex_.setPattern(enginePattern(pattern, &origins_));
    regex_.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
    if (!regex_.isValid())
        return false;
    regex_.optimize();
    return true;
}

QString RegularExpression::errorText() const {
    if (regex_.isValid())
        return QString();
    const qsizetype at = regex_.patternErrorOffset();
    // The engine points just past the problem, or at the end of the pattern.
    const int origin = at >= 0 && at < origins_.size() ? origins_.at(at) : int(pattern_.size());
    return QStringLiteral("正则表达式“%1”有误：%2（第%3个字符处）。")
        .arg(pattern_, problemInChinese(regex_.errorString()))
        .arg(origin + 1);
}

MatchList RegularExpression::execute(const QString& text) const {
    MatchScan scan(*this, text);
    while (!scan.run(1 << 30)) {
    }
    return std::move(scan.matches());
}

MatchScan::MatchScan(const RegularExpression& re, const QString& text)
    : regex_(re.regex_), subject_(matchableText(text)), matches_(text) {
    // The subject was checked once above; checking it again at every match
    // would read the rest of the text each time.
    it_ = regex_.globalMatch(subject_, 0, QRegularExpression::NormalMatch,
                             QRegularExpression::DontCheckSubjectStringMatchOption);
}

bool MatchScan::run(int budgetMs) {
    if (finished_)
        return true;
    QElapsedTimer clock;
    clock.start();
    int sinceCheck = 0;
    while (it_.hasNext()) {
        const QRegularExpressionMatch m = it_.next();
        const qsizetype length = m.capturedLength(0);
        if (length > 0)
            matches_.append(int(m.capturedStart(0)), int(length));
        if (++sinceCheck == 256) {
            sinceCheck = 0;
            if (clock.elapsed() >= budgetMs)
                return false;
        }
    }
    finished_ = true;
    return true;
}
