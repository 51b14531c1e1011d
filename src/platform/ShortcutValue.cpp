#include "platform/ShortcutValue.h"

namespace ShortcutValue {

namespace {

struct VirtualKey {
    quint16 vk;
    int key; // Qt::Key, with Qt::KeypadModifier for the number pad
};

// Virtual keys other than letters, digits and F-keys.
constexpr int Pad = Qt::KeypadModifier;
constexpr VirtualKey named[] = {
    {0x08, Qt::Key_Backspace},   {0x09, Qt::Key_Tab},          {0x0D, Qt::Key_Return},
    {0x13, Qt::Key_Pause},       {0x1B, Qt::Key_Escape},       {0x20, Qt::Key_Space},
    {0x21, Qt::Key_PageUp},      {0x22, Qt::Key_PageDown},     {0x23, Qt::Key_End},
    {0x24, Qt::Key_Home},        {0x25, Qt::Key_Left},         {0x26, Qt::Key_Up},
    {0x27, Qt::Key_Right},       {0x28, Qt::Key_Down},         {0x2D, Qt::Key_Insert},
    {0x2E, Qt::Key_Delete},      {0x60, Pad | Qt::Key_0},      {0x61, Pad | Qt::Key_1},
    {0x62, Pad | Qt::Key_2},     {0x63, Pad | Qt::Key_3},      {0x64, Pad | Qt::Key_4},
    {0x65, Pad | Qt::Key_5},     {0x66, Pad | Qt::Key_6},      {0x67, Pad | Qt::Key_7},
    {0x68, Pad | Qt::Key_8},     {0x69, Pad | Qt::Key_9},      {0x6A, Pad | Qt::Key_Asterisk},
    {0x6B, Pad | Qt::Key_Plus},  {0x6D, Pad | Qt::Key_Minus},  {0x6E, Pad | Qt::Key_Period},
    {0x6F, Pad | Qt::Key_Slash}, {0xBA, Qt::Key_Semicolon},    {0xBB, Qt::Key_Equal},
    {0xBC, Qt::Key_Comma},       {0xBD, Qt::Key_Minus},        {0xBE, Qt::Key_Period},
    {0xBF, Qt::Key_Slash},       {0xC0, Qt::Key_QuoteLeft},    {0xDB, Qt::Key_BracketLeft},
    {0xDC, Qt::Key_Backslash},   {0xDD, Qt::Key_BracketRight}, {0xDE, Qt::Key_Apostrophe},
};

// Keys typed with Shift on the US layout Windows names its virtual keys by:
// the key under them, Shift held.
struct Shifted {
    int key;
    quint16 vk;
};
constexpr Shifted shiftedSymbols[] = {
    {Qt::Key_Exclam, '1'},     {Qt::Key_At, '2'},          {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},     {Qt::Key_Percent, '5'},     {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},  {Qt::Key_Asterisk, '8'},    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'}, {Qt::Key_Colon, 0xBA},      {Qt::Key_Plus, 0xBB},
    {Qt::Key_Less, 0xBC},      {Qt::Key_Underscore, 0xBD}, {Qt::Key_Greater, 0xBE},
    {Qt::Key_Question, 0xBF},  {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Bar, 0xDC},       {Qt::Key_BraceRight, 0xDD}, {Qt::Key_QuoteDbl, 0xDE},
};

constexpr quint16 VkF1 = 0x70;
constexpr int FunctionKeyCount = 24;

// The Qt key (keypad flag included) of a virtual key, 0 when none.
int keyOf(quint16 vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return vk; // Qt::Key_0.. and Qt::Key_A.. have the same codes
    if (vk >= VkF1 && vk < VkF1 + FunctionKeyCount)
        return Qt::Key_F1 + (vk - VkF1);
    for (const VirtualKey& k : named) {
        if (k.vk == vk)
            return k.key;
    }
    return 0;
}

quint16 vkOf(int key, bool keypad) {
    if (!keypad &&
        ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)))
        return quint16(key);
    if (key >= Qt::Key_F1 && key < Qt::Key_F1 + FunctionKeyCount)
        return quint16(VkF1 + (key - Qt::Key_F1));
    // Enter on the number pad is the same virtual key as Return.
    if (key == Qt::Key_Enter)
        return 0x0D;
    const int wanted = keypad ? (Pad | key) : key;
    for (const VirtualKey& k : named) {
        if (k.key == wanted)
            return k.vk;
    }
    return 0;
}

} // namespace

QKeySequence toSequence(quint16 value) {
    const int key = keyOf(value & KeyMask);
    if (value == 0 || key == 0)
        return QKeySequence();
    int modifiers = 0;
    if (value & Shift)
        modifiers |= Qt::SHIFT;
    if (value & Ctrl)
        modifiers |= Qt::CTRL;
    if (value & Alt)
        modifiers |= Qt::ALT;
    return QKeySequence(modifiers | key);
}

quint16 fromSequence(const QKeySequence& sequence) {
    if (sequence.isEmpty())
        return 0;
    const QKeyCombination combination = sequence[0];
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    quint16 vk = vkOf(combination.key(), modifiers & Qt::KeypadModifier);
    bool shift = modifiers & Qt::ShiftModifier;
    if (vk == 0 && !(modifiers & Qt::KeypadModifier)) {
        // A key editor records Shift+1 as "!", without the Shift.
        for (const Shifted& s : shiftedSymbols) {
            if (s.key == combination.key()) {
                vk = s.vk;
                shift = true;
            }
        }
    }
    if (vk == 0)
        return 0;
    quint16 value = vk;
    if (shift)
        value |= Shift;
    if (modifiers & Qt::ControlModifier)
        value |= Ctrl;
    if (modifiers & Qt::AltModifier)
        value |= Alt;
    return value;
}

QString text(quint16 value) {
    // As menus and key editors name the key, so that a binding reads the
    // same everywhere.
    return toSequence(value).toString(QKeySequence::NativeText);
}

} // namespace ShortcutValue
