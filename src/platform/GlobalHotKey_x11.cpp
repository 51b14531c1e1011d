/*
 * Grabs one key combination on the X server's root window so that its presses reach this program
 * whichever window has the focus. registerKey turns the shortcut value's Windows virtual key into
 * an X keysym, then into a keycode of the current keyboard, and grabs it with the Shift, Ctrl and
 * Alt bits once for each Caps Lock and Num Lock state. The Backend remembers the grab and, as the
 * application's native event filter, turns matching presses into a queued activated signal. A
 * keycode of 0 means nothing is grabbed, and without a Backend nothing can be.
 */
#include "platform/GlobalHotKey.h"
#include "platform/ShortcutValue.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QMetaObject>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// The X keysym of a Windows virtual-key code; 0 when there is none.
xcb_keysym_t keysymOf(quint16 vk) {
    // Letter keys share their codes with uppercase ASCII, while X names them by the lowercase
    // keysym: 'Q' (0x51) gives 'q' (0x71).
    if (vk >= 'A' && vk <= 'Z')
        return xcb_keysym_t(vk - 'A' + 'a');
    // Digit keys share their codes with ASCII, which are also their keysyms.
    if (vk >= '0' && vk <= '9')
        return vk;
    // Both sides run in the same order, so F5 (0x74) gives 0xFFBE + 4 = 0xFFC2.
    if (vk >= 0x70 && vk <= 0x87) // F1..F24
        return xcb_keysym_t(0xFFBE + (vk - 0x70));
    if (vk >= 0x60 && vk <= 0x69) // number pad 0..9
        return xcb_keysym_t(0xFFB0 + (vk - 0x60));
    // Anything not listed, a lone modifier included, has no keysym, and registerKey then reports
    // NoKey.
    switch (vk) {
    case 0x08:
        return 0xFF08; // Backspace
    case 0x09:
        return 0xFF09; // Tab
    case 0x0D:
        return 0xFF0D; // Enter
    case 0x13:
        return 0xFF13; // Pause
    case 0x1B:
        return 0xFF1B; // Esc
    case 0x20:
        return 0x0020; // Space
    case 0x21:
        return 0xFF55; // Page Up
    case 0x22:
        return 0xFF56; // Page Down
    case 0x23:
        return 0xFF57; // End
    case 0x24:
        return 0xFF50; // Home
    case 0x25:
        return 0xFF51; // Left
    case 0x26:
        return 0xFF52; // Up
    case 0x27:
        return 0xFF53; // Right
    case 0x28:
        return 0xFF54; // Down
    case 0x2D:
        return 0xFF63; // Insert
    case 0x2E:
        return 0xFFFF; // Delete
    case 0x6A:
        return 0xFFAA; // number pad *
    case 0x6B:
        return 0xFFAB; // number pad +
    case 0x6D:
        return 0xFFAD; // number pad -
    case 0x6E:
        return 0xFFAE; // number pad .
    case 0x6F:
        return 0xFFAF; // number pad /
    case 0xBA:
        return 0x003B; // ;
    case 0xBB:
        return 0x003D; // =
    case 0xBC:
        return 0x002C; // ,
    case 0xBD:
        return 0x002D; // -
    case 0xBE:
        return 0x002E; // .
    case 0xBF:
        return 0x002F; // /
    case 0xC0:
        return 0x0060; // `
    case 0xDB:
        return 0x005B; // [
    case 0xDC:
        return 0x005C; // backslash
    case 0xDD:
        return 0x005D; // ]
    case 0xDE:
        return 0x0027; // '
    default:
        return 0;
    }
}

// Shift, Ctrl and Alt are what the combination means; Caps Lock (Lock) and
// Num Lock (usually Mod2) are states the reader may have on or off, so every
// combination of the two is grabbed as well.
constexpr uint16_t meaningfulMods = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// Entry 0 is the plain grab; the order matters because registerKey's rollback releases the first
// entries it managed to grab.
constexpr uint16_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                     XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

} // namespace

// Owned through backend_ and installed as the application's native event filter by the
// constructor; the destructor removes it before backend_ goes.
struct GlobalHotKey::Backend : QAbstractNativeEventFilter {
    GlobalHotKey* owner = nullptr;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    // 0 while nothing is grabbed; the filter and ungrab test it first.
    xcb_keycode_t keycode = 0;
    // The X modifier bits of the grab, without Lock and Mod2.
    uint16_t mods = 0;
    quint16 value = 0;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (keycode == 0 || type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit of response_type marks events another client sent; masking it lets those
        // presses match too.
        if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
            return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        // Lock bits are masked off: Ctrl+Alt pressed with Caps Lock on has state
        // Control|Lock|Mod1, which masks to Control|Mod1 and matches.
        if (key->event != root || key->detail != keycode || (key->state & meaningfulMods) != mods)
            return false;
        // Hiding or showing windows from inside the event reader is not safe:
        // the signal goes out from the event loop.
        QMetaObject::invokeMethod(owner, &GlobalHotKey::activated, Qt::QueuedConnection);
        // True consumes the press, so Qt does not handle it further.
        return true;
    }

    // Releases all four lock variants and clears the state, so a second call returns at once.
    void ungrab() {
        if (keycode == 0)
            return;
        for (uint16_t extra : lockVariants)
            xcb_ungrab_key(connection, keycode, root, mods | extra);
        // Ungrab requests are only buffered; the flush sends them now.
        xcb_flush(connection);
        keycode = 0;
        mods = 0;
        value = 0;
    }
};

namespace {

QNativeInterface::QX11Application* x11() {
    // Other platforms (offscreen, Wayland) may answer for X11 without being
    // the X11 desktop the reader's windows are on.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // A native interface without a connection counts as no X11.
    return x11 && x11->connection() ? x11 : nullptr;
}

} // namespace

GlobalHotKey::GlobalHotKey(QObject* parent) : QObject(parent) {
    auto* x11 = ::x11();
    if (!x11)
        return;
    // A Backend exists only on X11; every other method checks backend_ for null.
    backend_ = std::make_unique<Backend>();
    backend_->owner = this;
    backend_->connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(backend_->connection);
    // The grabs go on the first screen's root window, and the filter accepts only presses reported
    // for that window.
    backend_->root = xcb_setup_roots_iterator(setup).data->root;
    qGuiApp->installNativeEventFilter(backend_.get());
}

GlobalHotKey::~GlobalHotKey() {
    if (!backend_)
        return;
    // The grab is released before the filter goes; the filter is removed only while an application
    // still exists.
    backend_->ungrab();
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(backend_.get());
}

bool GlobalHotKey::available() {
    return x11() != nullptr;
}

GlobalHotKey::Result GlobalHotKey::registerKey(quint16 value) {
    if (!backend_)
        return value == 0 ? Result::Released : Result::Unavailable;
    // The old combination is released before anything else, so a value of 0, or a new value that
    // fails, leaves no key held.
    backend_->ungrab();
    if (value == 0)
        return Result::Released;

    // KeyMask keeps the virtual key and drops the modifier bits, which are read below.
    const xcb_keysym_t keysym = keysymOf(value & ShortcutValue::KeyMask);
    xcb_keycode_t keycode = 0;
    if (keysym != 0) {
        // The keysym table is built from the server's current keyboard mapping on each call and
        // freed right after.
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(backend_->connection);
        if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym)) {
            // The first keycode producing the keysym is used; the list is ended by XCB_NO_SYMBOL
            // and is the caller's to free.
            keycode = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
            std::free(codes);
        }
        xcb_key_symbols_free(symbols);
    }
    if (keycode == 0)
        return Result::NoKey;

    uint16_t mods = 0;
    if (value & ShortcutValue::Shift)
        mods |= XCB_MOD_MASK_SHIFT;
    if (value & ShortcutValue::Ctrl)
        mods |= XCB_MOD_MASK_CONTROL;
    if (value & ShortcutValue::Alt)
        mods |= XCB_MOD_MASK_1;

    bool refused = false;
    int grabbed = 0;
    // Each grab is checked at once: xcb_request_check waits for the server's answer, and any error
    // stops the loop and counts as Refused.
    for (uint16_t extra : lockVariants) {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(backend_->connection, 1, backend_->root, mods | extra, keycode,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(backend_->connection, cookie)) {
            std::free(error);
            refused = true;
            break;
        }
        ++grabbed;
    }
    if (refused) {
        // Only the variants grabbed before the error are released, so no partial grab is left.
        for (int i = 0; i < grabbed; ++i)
            xcb_ungrab_key(backend_->connection, keycode, backend_->root, mods | lockVariants[i]);
        xcb_flush(backend_->connection);
        return Result::Refused;
    }
    // State is stored only after all four grabs succeeded; until then keycode stays 0 and the
    // filter ignores presses.
    backend_->keycode = keycode;
    backend_->mods = mods;
    backend_->value = value;
    return Result::Registered;
}

void GlobalHotKey::unregisterKey() {
    if (backend_)
        backend_->ungrab();
}

quint16 GlobalHotKey::registeredValue() const {
    return backend_ ? backend_->value : 0;
}
