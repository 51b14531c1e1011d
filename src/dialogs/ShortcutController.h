#pragma once

#include "dialogs/ShortcutDialog.h"
#include "platform/GlobalHotKey.h"
#include "platform/ShortcutTable.h"

#include <QObject>
#include <QPointer>
#include <QSet>

class Database;
class QAction;
class QWidget;
struct ReadingState;

// The eighteen key bindings: read from data.dat at start-up, given to the
// main window's commands and to the boss key, changed in the shortcut
// dialog. Changes take effect at once and are stored at the same moment,
// only for the ids the reader set.
class ShortcutController : public QObject {
    Q_OBJECT
public:
    // `actions[n-1]` is the command of id n (2..18); entry 0 is unused, id 1
    // being the boss key.
    ShortcutController(ReadingState& state, Database& db,
                       const std::array<QAction*, ShortcutTable::BindingCount>& actions,
                       QObject* parent = nullptr);
    ~ShortcutController() override;

    GlobalHotKey& bossKey() { return bossKey_; }
    // The shortcut dialog while it is open.
    ShortcutDialog* dialog() const { return dialog_; }

public slots:
    // Start-up: the stored bindings (defaults for ids without a row; nothing
    // is written), then applied.
    void load();
    // The bindings in force, to the commands and the boss key.
    void apply();
    // A fresh shortcut dialog, modal, owned by `owner`; destroyed on close.
    void showDialog(QWidget* owner);

signals:
    void bossKeyPressed();
    // A message for the status line.
    void status(const QString& text);

private:
    void accept(const ShortcutTable::Values& values,
                const std::array<bool, ShortcutTable::BindingCount>& changed);

    ReadingState& state_;
    Database& db_;
    std::array<QAction*, ShortcutTable::BindingCount> actions_;
    GlobalHotKey bossKey_;
    QSet<quint16> refusedReported_;
    QPointer<ShortcutDialog> dialog_;
};
