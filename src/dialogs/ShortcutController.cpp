/*
 * Holds the bindings in state_.shortcuts and pushes them to the commands and the global boss key.
 * load takes the stored bindings at start-up. showDialog keeps at most one shortcut dialog open,
 * and accept adopts its values, applies them and stores the changed ones.
 */
#include "dialogs/ShortcutController.h"

#include "platform/ShortcutValue.h"
#include "storage/ReadingState.h"
#include "storage/ShortcutStore.h"

ShortcutController::ShortcutController(
    ReadingState& state, Database& db,
    const std::array<QAction*, ShortcutTable::BindingCount>& actions, QObject* parent)
    : QObject(parent), state_(state), db_(db), actions_(actions) {
    connect(&bossKey_, &GlobalHotKey::activated, this, &ShortcutController::bossKeyPressed);
}

ShortcutController::~ShortcutController() = default;

void ShortcutController::load() {
    state_.shortcuts = ShortcutStore::load(db_);
    apply();
}

void ShortcutController::apply() {
    ShortcutTable::apply(state_.shortcuts, actions_);
    const quint16 boss = state_.shortcuts[ShortcutTable::indexOf(ShortcutTable::Binding::BossKey)];
    // The same non-zero key already registered is not registered again. A zero key always goes
    // through registerKey.
    if (bossKey_.registeredValue() == boss && boss != 0)
        return;
    // A key another program holds is said once; the boss key then does
    // nothing until the reader picks another.
    if (bossKey_.registerKey(boss) == GlobalHotKey::Result::Refused &&
        !refusedReported_.contains(boss)) {
        // The set keeps every refused key value for the whole run, so picking a refused key again
        // later reports nothing.
        refusedReported_.insert(boss);
        emit status(QStringLiteral("老板键%1已被其它程序占用").arg(ShortcutValue::text(boss)));
    }
}

void ShortcutController::showDialog(QWidget* owner) {
    // A second request raises the open dialog instead of making another.
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    dialog_ = new ShortcutDialog(state_.shortcuts, GlobalHotKey::available(), owner);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowModality(Qt::ApplicationModal);
    connect(dialog_, &ShortcutDialog::bindingsAccepted, this, &ShortcutController::accept);
    dialog_->show();
}

void ShortcutController::accept(const ShortcutTable::Values& values,
                                const std::array<bool, ShortcutTable::BindingCount>& changed) {
    state_.shortcuts = values;
    apply();
    // The keys work for this run all the same; the dialog stores them again
    // when they are next changed.
    if (const DbResult<> stored = ShortcutStore::storeChanged(db_, values, changed); !stored.ok())
        emit status(QStringLiteral("快捷键未能保存：%1").arg(stored.error().readerText()));
}
