#pragma once

#include "storage/DbResult.h"

#include <QObject>
#include <QStringList>
#include <array>

class Database;
class QAction;
class QWidget;

// The history menu: its five items name the books closed last, most recent
// first, as data.dat lists them.
class HistoryMenu : public QObject {
    Q_OBJECT
public:
    // `entries` are the menu's items, most recent first; `window` owns the
    // message boxes.
    HistoryMenu(Database& db, QWidget& window, const std::array<QAction*, 5>& entries,
                QObject* parent = nullptr);

    // Refills the menu from the database and trims the history. When it
    // cannot be read, the menu keeps what it shows.
    DbResult<> load();
    // The file names the menu shows, most recent first.
    QStringList names() const;

public slots:
    // The book of `item` asks to be opened (openRequested).
    void openItem(QAction* item);
    void clear();

signals:
    void openRequested(const QString& fileName);

private:
    // The menu's items for `names`, most recent first.
    void showNames(const QStringList& names);

    Database& db_;
    QWidget& window_;
    std::array<QAction*, 5> entries_;
};
