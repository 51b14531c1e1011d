/*
 * Keeps five menu items in step with the history that BookRecords stores. Each item carries its
 * file name as data and shows it as text, and empty slots are disabled. load() and clear() go to
 * the database first and change the items only when that succeeds. Opening an item only emits its
 * name for the window to act on.
 */
#include "documents/HistoryMenu.h"

#include "documents/BookRecords.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QWidget>

HistoryMenu::HistoryMenu(Database& db, QWidget& window, const std::array<QAction*, 5>& entries,
                         QObject* parent)
    : QObject(parent), db_(db), window_(window), entries_(entries) {}

QStringList HistoryMenu::names() const {
    // Empty data marks an unused slot, so only filled slots are returned, in menu order.
    QStringList names;
    for (QAction* item : entries_) {
        const QString name = item->data().toString();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

DbResult<> HistoryMenu::load() {
    const DbResult<QStringList> names = BookRecords::loadHistory(db_);
    if (!names.ok())
        return names.error();
    showNames(names.value());
    return {};
}

void HistoryMenu::showNames(const QStringList& names) {
    for (int tag = 1; tag <= 5; ++tag) {
        QAction* item = entries_[static_cast<size_t>(tag - 1)];
        // value() gives an empty name past the end of the list: a list of two leaves slots 3 to 5
        // empty, and showNames({}) empties all five.
        const QString name = names.value(tag - 1);
        item->setData(name);
        if (!name.isEmpty()) {
            // "&" in a file name is shown, not taken as an accelerator.
            item->setText(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")));
            item->setEnabled(true);
            item->setVisible(true);
        } else {
            item->setText(QStringLiteral("--无记录--"));
            item->setEnabled(false);
            // An empty slot is shown only in the first place, which happens only when the whole
            // history is empty. The placeholder then stands alone, and later empty slots are
            // hidden.
            item->setVisible(tag == 1);
        }
    }
}

void HistoryMenu::openItem(QAction* item) {
    emit openRequested(item->data().toString());
}

void HistoryMenu::clear() {
    // On failure the items are left as they were, so they still match what the database holds.
    if (const DbResult<> cleared = BookRecords::clearHistory(db_); !cleared.ok()) {
        MessageBox::error(
            &window_, QStringLiteral("无法清除历史记录：%1。").arg(cleared.error().readerText()));
        return;
    }
    showNames({});
}
