#include "dialogs/ShortcutController.h"

#include "platform/ShortcutValue.h"
#include "storage/ReadingState.h"
#include "storage/ShortcutStore.h"

ShortcutController::ShortcutController(ReadingState& state, Database& db,
                                       const std::array<QAction*, ShortcutTable::Count>& actions,
                                       QObject* parent)
    : QObject(parent), state_(state), db_(db), actions_(actions) {
    connect(&bossKey_, &GlobalHotKey::activated, this, &ShortcutController::bossKeyPressed);
}

ShortcutController::~ShortcutController() = default;

void ShortcutController::load() {
    state_.ShortCuts = ShortcutStore::Load(db_);
    apply();
}

void ShortcutController::apply() {
    ShortcutTable::Apply(state_.ShortCuts, actions_);
    const quint16 boss = state_.ShortCuts[0];
    if (bossKey_.registeredValue() == boss && boss != 0)
        return;
    // A key another program holds is said once; the boss key then does
    // nothing until the reader picks another.
    if (bossKey_.Register(boss) == GlobalHotKey::Result::Refused &&
        !refusedReported_.contains(boss)) {
        refusedReported_.insert(boss);
        emit status(QStringLiteral("老板键%1已被其它程序占用").arg(ShortcutValue::text(boss)));
    }
}

void ShortcutController::showDialog(QWidget* owner) {
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    dialog_ = new TSetShortCut(state_.ShortCuts, GlobalHotKey::available(), owner);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowModality(Qt::ApplicationModal);
    connect(dialog_, &TSetShortCut::bindingsAccepted, this, &ShortcutController::accept);
    dialog_->show();
}

void ShortcutController::accept(const ShortcutTable::Values& values,
                                const std::array<bool, ShortcutTable::Count>& changed) {
    state_.ShortCuts = values;
    apply();
    ShortcutStore::StoreChanged(db_, values, changed);
}
