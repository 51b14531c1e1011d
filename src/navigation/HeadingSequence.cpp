#include "navigation/HeadingSequence.h"

#include <QList>
#include <QString>

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\x3000';
}

// The value of a Chinese numeral digit (〇 to 九, 两, ASCII and full-width
// digits), or -1.
int digitValue(QChar c) {
    static const QString digits = QStringLiteral("零一二三四五六七八九");
    if (c.isDigit())
        return c.digitValue();
    if (c == u'〇' || c == u'○')
        return 0;
    if (c == u'两')
        return 2;
    const qsizetype at = digits.indexOf(c);
    return at < 0 ? -1 : int(at);
}

int unitValue(QChar c) {
    switch (c.unicode()) {
    case u'十':
        return 10;
    case u'百':
        return 100;
    case u'千':
        return 1000;
    case u'万':
        return 10000;
    default:
        return 0;
    }
}

// Contents lines are short; a chapter of the body is thousands of
// characters. A run of headings closer than this on average is a list.
constexpr int ContentsGap = 300;

} // namespace

namespace HeadingSequence {

int chapterNumber(QStringView heading) {
    qsizetype i = 0;
    while (i < heading.size() && isBlank(heading.at(i)))
        ++i;
    if (i >= heading.size() || heading.at(i) != u'第')
        return -1;
    ++i;
    while (i < heading.size() && isBlank(heading.at(i)))
        ++i;
    // 一百二十 counts by units, 一二零 and 120 digit by digit.
    int total = 0;   // the tens, hundreds, ... already complete
    int current = 0; // digits not yet given a unit
    bool any = false;
    for (; i < heading.size(); ++i) {
        const QChar c = heading.at(i);
        if (const int d = digitValue(c); d >= 0) {
            current = current * 10 + d;
        } else if (const int unit = unitValue(c); unit > 0) {
            total += (current == 0 ? 1 : current) * unit;
            current = 0;
        } else if (c == u'廿') {
            total += 20;
        } else if (isBlank(c) && any) {
            continue; // 第五十六  回
        } else {
            break;
        }
        any = true;
        if (total > 100000000 || current > 100000000)
            return -1;
    }
    return any ? total + current : -1;
}

double score(const MatchList& found, int textLength) {
    if (found.isEmpty() || textLength <= 0)
        return 0;
    QList<int> numbers;
    numbers.reserve(found.count());
    for (int i = 0; i < found.count(); ++i)
        numbers.append(chapterNumber(found.view(i)));

    // A member steps up by one from the numbered heading before it, or the
    // next one steps up from it.
    QList<bool> member(found.count(), false);
    int previous = -1; // index of the last numbered match
    for (int i = 0; i < found.count(); ++i) {
        if (numbers.at(i) < 0)
            continue;
        if (previous >= 0 && numbers.at(i) == numbers.at(previous) + 1)
            member[i] = member[previous] = true;
        previous = i;
    }
    int members = 0;
    int firstAt = -1;
    int lastAt = -1;
    for (int i = 0; i < found.count(); ++i) {
        if (!member.at(i))
            continue;
        ++members;
        if (firstAt < 0)
            firstAt = found.firstIndex(i);
        lastAt = found.firstIndex(i);
    }
    const int others = found.count() - members;
    const double reach = members ? double(lastAt - firstAt) / textLength : 0;
    return members * (0.25 + 0.75 * reach) - 0.5 * others;
}

Range leadingContents(const MatchList& found) {
    // The first numbered heading starts the list; the list rises until a
    // heading goes back to its first number.
    int first = -1;
    int last = -1; // the list's last heading
    int restart = -1;
    for (int i = 0; i < found.count(); ++i) {
        const int n = chapterNumber(found.view(i));
        if (n < 0)
            continue;
        if (first < 0) {
            first = last = i;
            continue;
        }
        const int before = chapterNumber(found.view(last));
        if (n > before) {
            last = i;
            continue;
        }
        if (n == chapterNumber(found.view(first)))
            restart = i;
        break;
    }
    if (restart < 0 || last - first < 2)
        return {};
    const int count = last - first + 1;
    const int span = found.firstIndex(last) - found.firstIndex(first);
    if (span / (count - 1) > ContentsGap)
        return {};
    // The body's own headings lie further apart than the list's.
    const int bodyCount = found.count() - restart;
    if (bodyCount > 1) {
        const int bodySpan = found.firstIndex(found.count() - 1) - found.firstIndex(restart);
        if (bodySpan / (bodyCount - 1) <= span / (count - 1))
            return {};
    }
    return {first, count};
}

} // namespace HeadingSequence
