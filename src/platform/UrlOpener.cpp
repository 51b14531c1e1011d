/*
 * Hands addresses to QDesktopServices, or in scripted mode records them in function-local state
 * that all the static members share.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>

namespace {

struct Script {
    bool on = false;
    QList<QUrl> opened;
};

Script& script() {
    static Script s;
    return s;
}

} // namespace

bool UrlOpener::openUrl(const QUrl& url) {
    if (script().on) {
        script().opened.append(url);
        return true;
    }
    return QDesktopServices::openUrl(url);
}

// Switching either way starts an empty record.
void UrlOpener::setScripted(bool scripted) {
    script().on = scripted;
    script().opened.clear();
}

bool UrlOpener::isScripted() {
    return script().on;
}

const QList<QUrl>& UrlOpener::opened() {
    return script().opened;
}

void UrlOpener::clearOpened() {
    script().opened.clear();
}
