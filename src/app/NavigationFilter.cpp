#include "app/NavigationFilter.h"

#include "view/TReadText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

NavigationFilter::NavigationFilter(QWidget* mainWindow, TReadText* view, QWidget* findBox)
    : QObject(mainWindow), mainWindow_(mainWindow), view_(view), findBox_(findBox) {}

bool NavigationFilter::navigate(TReadText& view, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        const int d = delta.y() != 0 ? delta.y() : delta.x();
        if (d > 0)
            view.preLine(3);
        else
            view.nextLine(3);
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
            view.preLine(1);
            break;
        case Qt::Key_Down:
            view.nextLine(1);
            break;
        case Qt::Key_PageUp:
        case Qt::Key_Left:
            view.prePage();
            break;
        case Qt::Key_PageDown:
        case Qt::Key_Right:
            view.nextPage();
            break;
        default:
            break;
        }
    }
    return false;
}

bool NavigationFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::Wheel)
        return false;
    if (!watched->isWindowType() || watched != mainWindow_->windowHandle())
        return false;
    if (QApplication::activeWindow() != mainWindow_)
        return false;
    if (findBox_ && findBox_->hasFocus())
        return false;
    return navigate(*view_, event);
}
