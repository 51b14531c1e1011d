#pragma once

#include <QString>
#include <array>
#include <optional>

class QAction;

// The eighteen rebindable shortcuts: id 1 is the boss key, ids 2..18 the
// commands of the main window. Values are shortcut values (ShortcutValue);
// the table shortcutinfo keeps a row only for ids the reader has set
// (ShortcutStore reads and writes it).
namespace ShortcutTable {

// The rebindable commands by their ids, in the order of the shortcut list.
enum class Binding : int {
    BossKey = 1,
    OpenFile,
    FullScreen,
    Find,
    Copy,
    Mark,
    NextPage,
    PreviousPage,
    NextLine,
    PreviousLine,
    AutoTurn,
    StartSpeaking,
    StopSpeaking,
    FasterVoice,
    SlowerVoice,
    LouderVoice,
    QuieterVoice,
    NextParagraph,
};

constexpr int BindingCount = 18;
static_assert(static_cast<int>(Binding::NextParagraph) == BindingCount);
using Values = std::array<quint16, BindingCount>; // id n at index n-1

// Where `binding` is in Values and in the action array of apply().
constexpr size_t indexOf(Binding binding) {
    return static_cast<size_t>(binding) - 1;
}

const Values& defaultValues();
// The caption of id 1..18.
QString caption(int id);

// Gives actions[id-1] (ids 2..18; a null entry is skipped) the shortcut of
// its value; 0 leaves it without one. Enter binds the number pad's Enter too.
void apply(const Values& values, const std::array<QAction*, BindingCount>& actions);

// A line of the shortcut list: the caption padded to 30 columns (a Chinese
// character takes two, as in a fixed-pitch font), then the key's text.
QString listLine(int id, quint16 value);

// What already has `value` if id `id` took it: another id's caption, or the
// name of a fixed shortcut (the numbered bookmarks, 退出全屏, 帮助主题).
// Nothing for 0 or a free value.
std::optional<QString> collision(const Values& values, int id, quint16 value);

} // namespace ShortcutTable
