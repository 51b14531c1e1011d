#pragma once

#include <QKeySequence>
#include <QString>

// Shortcut values as data.dat stores them: 16 bits, the low 13 a Windows
// virtual-key code, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt; 0 is no shortcut.
// A data.dat written on Windows binds the same keys here. Every conversion
// between these values and Qt's keys happens in this one place.
namespace ShortcutValue {

constexpr quint16 Shift = 0x2000;
constexpr quint16 Ctrl = 0x4000;
constexpr quint16 Alt = 0x8000;
constexpr quint16 KeyMask = 0x1FFF;

// The key sequence of a value; empty for 0 and for a virtual key this
// system has no key for.
QKeySequence toSequence(quint16 value);
// The value of the first combination of `sequence`; 0 when it is empty or
// its key has no virtual-key code. A symbol typed with Shift ("!", "+") is
// its key with Shift (Shift+1, Shift+=).
quint16 fromSequence(const QKeySequence& sequence);
// What the reader sees: the key as the menus name it ("Alt+回车",
// "Ctrl+Shift+1", "PgUp" under the Chinese translation of Qt); empty for 0.
QString text(quint16 value);

} // namespace ShortcutValue
