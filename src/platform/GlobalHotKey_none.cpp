/*
 * Where global keys are not offered, nothing is ever held: registerKey reports Released for 0 and
 * Unavailable for any other value.
 */
#include "platform/GlobalHotKey.h"

// Desktops without global keys: the boss key stays off.
struct GlobalHotKey::Backend {};

GlobalHotKey::GlobalHotKey(QObject* parent) : QObject(parent) {}
GlobalHotKey::~GlobalHotKey() = default;

bool GlobalHotKey::available() {
    return false;
}

GlobalHotKey::Result GlobalHotKey::registerKey(quint16 value) {
    return value == 0 ? Result::Released : Result::Unavailable;
}

void GlobalHotKey::unregisterKey() {}

quint16 GlobalHotKey::registeredValue() const {
    return 0;
}
