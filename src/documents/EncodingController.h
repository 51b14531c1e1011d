#pragma once

#include <QList>
#include <QObject>

class BookSession;
class QAction;
class QActionGroup;
class QMenu;

// The encoding menu: one checkable item per encoding a reader can choose
// (自动检测 first), the open book's choice checked. Choosing an item reads the
// book again in that encoding and remembers the choice for the book.
class EncodingController : public QObject {
    Q_OBJECT
public:
    // Fills `menu`, which the main window built and placed.
    EncodingController(BookSession& books, QMenu& menu, QObject* parent = nullptr);

    const QList<QAction*>& actions() const { return actions_; }

public slots:
    // The menu is enabled while a book is open, with its choice checked.
    void updateMenu();

private:
    BookSession& books_;
    QMenu& menu_;
    QActionGroup* group_ = nullptr;
    QList<QAction*> actions_;
};
