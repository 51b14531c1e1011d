#pragma once

#include <QString>
#include <QTime>
#include <optional>

// The texts and rules of the status bar: the position label, the jump box
// and the rotating message line with the reading clock.
namespace StatusLine {

// "P/M xx.xx%" for position P of maximum M.
QString progressLabel(qint64 position, qint64 maximum);
// The widest label to make room for: a book of seven-digit length (up to
// 9,999,999 code units), read to its end.
QString widestProgressLabel();
// "当前进度:xx%", the percentage truncated.
QString progressHint(qint64 position, qint64 maximum);
// Where a bar at `position` of `maximum` puts the view: a bar at its very end
// shows the page that starts one code unit before the last.
int viewPositionForBar(int position, int maximum);

// The digits of text entered into the jump box, in order: "0".."9" as they
// are, full-width digits (an input method's full-width mode) as "0".."9";
// everything else is dropped.
QString jumpDigits(const QString& entered);

// The position typed into the jump box, or nothing when it is refused. An
// empty box counts as 0; text that is not all digits "0".."9", a number too
// large for 64 bits and any value not below `maximum` are refused.
std::optional<qint64> jumpTarget(const QString& typed, qint64 maximum);

// "h小时m分s秒" of a count of seconds.
QString readingTime(qint64 seconds);

// The rotating message number `tag` (0..4). The time of day shows as
// H:mm:ss; of the chosen file's full path only the name shows.
QString message(int tag, const QString& caption, const QTime& now, qint64 readSeconds,
                const QString& filePath);

// The rest reminder due after `readSeconds` seconds of reading, every
// `awokeHour` hours (1 when 0 or less).
std::optional<QString> reminder(qint64 readSeconds, int awokeHour);

} // namespace StatusLine
