/*
 * Formats and checks the status bar's values without keeping any state. Each function turns a
 * position, the jump box's text or a count of seconds into a label, a target or a message, and the
 * controllers call them as needed.
 */
#include "navigation/StatusLine.h"

#include <QFileInfo>
#include <limits>

namespace StatusLine {

QString progressLabel(qint64 position, qint64 maximum) {
    // A zero or negative maximum gives 0% instead of dividing by zero; for example, 50 of 200
    // gives 25.00.
    const double percent = maximum > 0 ? double(position) / double(maximum) * 100.0 : 0.0;
    return QStringLiteral("%1/%2 %3%")
        .arg(position)
        .arg(maximum)
        .arg(QString::asprintf("%.2f", percent));
}

QString widestProgressLabel() {
    // 8 is the widest digit in most fonts.
    return progressLabel(8888888, 8888888);
}

QString progressHint(qint64 position, qint64 maximum) {
    // Integer division truncates, so 199 of 200 gives 99, not 100.
    const qint64 percent = maximum > 0 ? position * 100 / maximum : 0;
    return QStringLiteral("当前进度:%1%").arg(percent);
}

int viewPositionForBar(int position, int maximum) {
    // For example, a bar at 100 of 100 gives 99; any other position passes through unchanged.
    return position == maximum ? position - 1 : position;
}

QString jumpDigits(const QString& entered) {
    QString digits;
    for (const QChar c : entered) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
        else if (c >= QChar(0xFF10) && c <= QChar(0xFF19)) // "０".."９"
            digits += QChar(c.unicode() - 0xFF10 + '0');
    }
    return digits;
}

std::optional<qint64> jumpTarget(const QString& typed, qint64 maximum) {
    qint64 value = 0;
    for (const QChar c : typed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        // This is checked before multiplying, so value * 10 + digit can never pass the qint64
        // maximum.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    // With a maximum of 100, "99" gives 99, while "100" is refused.
    if (value < maximum)
        return value;
    return std::nullopt;
}

QString readingTime(qint64 seconds) {
    return QStringLiteral("%1小时%2分%3秒")
        .arg(seconds / 3600)
        .arg((seconds % 3600) / 60)
        .arg(seconds % 60);
}

QString message(int tag, const QString& caption, const QTime& now, qint64 readSeconds,
                const QString& filePath) {
    switch (tag) {
    case 0:
        return QStringLiteral("欢迎使用") + caption + QStringLiteral("！");
    case 1:
        return QStringLiteral("羽页软件工作室出品");
    case 2:
        return QStringLiteral("现在时间：") + now.toString(QStringLiteral("H:mm:ss"));
    case 3:
        return QStringLiteral("目前已经阅读时间：") + readingTime(readSeconds);
    case 4:
        return QStringLiteral("当前文件：") + QFileInfo(filePath).fileName();
    default:
        return QString();
    }
}

std::optional<QString> reminder(qint64 readSeconds, int awokeHour) {
    // For example, with reminderHours 2 the period is 7200 seconds, so reminders come at 7200 and
    // 14400 seconds and read 2 and 4 hours.
    const qint64 period = (awokeHour <= 0 ? 1 : awokeHour) * qint64(3600);
    if (readSeconds <= 0 || readSeconds % period != 0)
        return std::nullopt;
    return QStringLiteral("您已经使用本软件阅读了%1小时，请稍微休息下，注意保护好视力！")
        .arg(readSeconds / 3600);
}

} // namespace StatusLine
