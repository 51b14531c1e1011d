#pragma once

#include <QObject>
#include <memory>

// The boss key: one system-wide key combination that reaches the reader
// whichever program has the focus. On X11 it is a passive grab on the root
// window; desktops that give programs no global keys (Wayland, and builds
// without X11) have none, and Register says so.
//
// One object holds at most one combination: registering another releases the
// previous one first.
class GlobalHotKey : public QObject {
    Q_OBJECT
public:
    enum class Result {
        Registered,
        Released,    // the value was 0: no boss key
        Unavailable, // this desktop allows no global keys
        NoKey,       // the value's key has no key on this keyboard
        Refused,     // another program holds the combination
    };

    explicit GlobalHotKey(QObject* parent = nullptr);
    ~GlobalHotKey() override;

    // Whether this desktop lets a program register global keys at all.
    static bool available();

    // Registers a shortcut value (ShortcutValue: virtual key and the
    // Shift/Ctrl/Alt bits), releasing the combination held before.
    Result registerKey(quint16 value);
    void unregisterKey();
    quint16 registeredValue() const;

signals:
    // The combination was pressed. Delivered from the event loop of the UI
    // thread.
    void activated();

public:
    struct Backend;

private:
    std::unique_ptr<Backend> backend_;
};
