#pragma once

#include <QList>
#include <QUrl>

// The one way the program shows a web page or a local page in the desktop's
// browser (or whatever the desktop opens that kind of address with).
//
// Tests switch the layer to scripted mode: nothing is started, and every
// address is recorded instead.
class UrlOpener {
public:
    // Hands `url` to the desktop. False when it could not be handed on; the
    // callers do not report that, as a missing browser is the desktop's to
    // tell.
    static bool openUrl(const QUrl& url);

    static void setScripted(bool scripted);
    static bool isScripted();
    static const QList<QUrl>& opened();
    static void clearOpened();
};
