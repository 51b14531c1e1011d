/*
 * Builds one exclusive, checkable item per EncodingDetector choice, with the encoding id in its
 * data. updateMenu keeps the check marks and the auto-detect caption in step with the open book.
 * Triggering an item reopens the book only when its id differs from the book's current choice.
 */
#include "documents/EncodingController.h"

#include "documents/BookSession.h"
#include "documents/EncodingDetector.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

EncodingController::EncodingController(BookSession& books, QMenu& menu, QObject* parent)
    : QObject(parent), books_(books), menu_(menu) {
    group_ = new QActionGroup(&menu_);
    group_->setExclusive(true);
    for (const EncodingDetector::Choice& choice : EncodingDetector::choices()) {
        QAction* item = menu_.addAction(choice.caption);
        item->setCheckable(true);
        item->setData(choice.id);
        group_->addAction(item);
        actions_.append(item);
        // Only the auto-detect choice has an empty id, so the separator sets it apart from the
        // named encodings below it.
        if (choice.id.isEmpty())
            menu_.addSeparator();
        const QString id = choice.id;
        connect(item, &QAction::triggered, this, [this, id] {
            if (id != books_.chosenEncoding())
                books_.reopenInEncoding(id);
            // Runs after every trigger, reopened or not, so the checks show the book's actual
            // choice.
            updateMenu();
        });
    }
    updateMenu();
}

void EncodingController::updateMenu() {
    const bool open = books_.isBookOpen();
    menu_.setEnabled(open);
    for (QAction* item : actions_)
        item->setChecked(open && item->data().toString() == books_.chosenEncoding());
    if (!open)
        return;
    // With no choice, 自动检测 says what it found.
    actions_.first()->setText(
        books_.chosenEncoding().isEmpty()
            ? QStringLiteral("自动检测（%1）").arg(EncodingDetector::displayName(books_.encoding()))
            : QStringLiteral("自动检测"));
}
