/*
 * Holds the captions and default values of the rebindable shortcuts and applies values to actions.
 * caption, listLine and collision all take ids 1..18 and look them up at position id-1. Every key
 * conversion passes through ShortcutValue.
 */
#include "platform/ShortcutTable.h"

#include "platform/ShortcutValue.h"

#include <QAction>

namespace ShortcutTable {

namespace {

const char* const captions[BindingCount] = {
    "老板键",   "打开文件",  "全屏",      "查找",      "复制",      "标记",
    "下一页",   "前一页",    "下一行",    "前一行",    "自动翻页",  "语音开始",
    "语音停止", "语音速度+", "语音速度-", "语音音量+", "语音音量-", "下一段",
};

// Columns a character takes in a fixed-pitch font: two for the wide ones.
int columns(QChar c) {
    const char16_t u = c.unicode();
    const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                      (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                      (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                      (u >= 0xFFE0 && u <= 0xFFE6);
    return wide ? 2 : 1;
}

struct Fixed {
    quint16 value;
    const char* name;
};
// These are shortcuts the reader cannot rebind, in ShortcutValue's encoding. Only collision uses
// them.
constexpr Fixed fixedShortcuts[] = {
    {0x4000 | '1', "书签1"}, {0x4000 | '2', "书签2"}, {0x4000 | '3', "书签3"},
    {0x4000 | '4', "书签4"}, {0x4000 | '5', "书签5"}, {0x1B, "退出全屏"},
    {0x70, "帮助主题"},
};

} // namespace

const Values& defaultValues() {
    static const Values defaults = {16465, 16463, 32781, 16454, 16451, 16450, 0, 0, 0,
                                    0,     0,     16464, 16467, 0,     0,     0, 0, 0};
    return defaults;
}

QString caption(int id) {
    return id >= 1 && id <= BindingCount ? QString::fromUtf8(captions[id - 1]) : QString();
}

void apply(const Values& values, const std::array<QAction*, BindingCount>& actions) {
    // The loop starts at id 2, so the boss key is never bound to an action here.
    for (int id = 2; id <= BindingCount; ++id) {
        QAction* action = actions[id - 1];
        if (!action)
            continue;
        const QKeySequence sequence = ShortcutValue::toSequence(values[id - 1]);
        QList<QKeySequence> sequences;
        if (!sequence.isEmpty())
            sequences << sequence;
        // Return with modifiers M also binds keypad Enter with M, since Qt reports the two keys
        // separately.
        if (!sequence.isEmpty() && sequence[0].key() == Qt::Key_Return)
            sequences << QKeySequence(sequence[0].keyboardModifiers() | Qt::KeypadModifier |
                                      Qt::Key_Enter);
        action->setShortcuts(sequences);
    }
}

QString listLine(int id, quint16 value) {
    QString line = caption(id);
    int width = 0;
    for (const QChar c : line)
        width += columns(c);
    // Example: 打开文件 is four wide characters, 8 columns, so 22 spaces follow. A caption of 30
    // columns or more gets no padding.
    if (width < 30)
        line += QString(30 - width, QLatin1Char(' '));
    return line + ShortcutValue::text(value);
}

std::optional<QString> collision(const Values& values, int id, quint16 value) {
    if (value == 0)
        return std::nullopt;
    // Other ids are checked before the fixed shortcuts, so a clash with a rebindable id is the one
    // named.
    for (int other = 1; other <= BindingCount; ++other) {
        if (other != id && values[other - 1] == value)
            return caption(other);
    }
    for (const Fixed& f : fixedShortcuts) {
        if (f.value == value)
            return QString::fromUtf8(f.name);
    }
    return std::nullopt;
}

} // namespace ShortcutTable
