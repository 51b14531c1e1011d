/*
 * Builds the group box holding the WebDAV sync fields. The fields start from the controller's
 * current settings, except the password, which always starts blank. apply() gathers the fields
 * into a SyncSettings and passes it, with the password text, to SyncController::applySettings; any
 * failure text is shown in the result label. "立即同步" applies the fields first and then starts a
 * sync, and the controller's syncNowFinished text lands in the same label. Editing the address
 * shows the controller's plain-HTTP warning once.
 */
#include "dialogs/SyncSettingsGroup.h"

#include "sync/SyncController.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Naming and returning the widget lets each control be created and named in one expression.
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

SyncSettingsGroup::SyncSettingsGroup(SyncController& sync, QWidget* parent)
    : QGroupBox(QStringLiteral("多台电脑同步（WebDAV）"), parent), sync_(sync) {
    setObjectName(QStringLiteral("SyncGroup"));
    enabled = named(new QCheckBox(QStringLiteral("同步阅读位置、书签和标记"), this), "SyncOn");
    address = named(new QLineEdit(this), "SyncUrl");
    address->setPlaceholderText(QStringLiteral("https://example.com/remote.php/dav/files/用户名/"));
    user = named(new QLineEdit(this), "SyncUser");
    password = named(new QLineEdit(this), "SyncPassword");
    password->setEchoMode(QLineEdit::Password);
    password->setPlaceholderText(QStringLiteral("不修改请留空"));
    syncNowButton = named(new QPushButton(QStringLiteral("立即同步"), this), "SyncNow");
    syncNowButton->setAutoDefault(false);
    result = named(new QLabel(this), "SyncResult");
    result->setWordWrap(true);

    auto* form = new QFormLayout(this);
    form->addRow(enabled);
    form->addRow(QStringLiteral("服务器地址："), address);
    form->addRow(QStringLiteral("用户名："), user);
    form->addRow(QStringLiteral("密码："), password);
    auto* row = new QHBoxLayout;
    row->addWidget(syncNowButton);
    row->addWidget(result, 1);
    form->addRow(row);

    // The password is never loaded into its field; its placeholder asks for a blank field to leave
    // it unchanged.
    const SyncSettings& s = sync_.settings();
    enabled->setChecked(s.enabled);
    address->setText(s.url);
    user->setText(s.user);

    connect(address, &QLineEdit::textEdited, this, &SyncSettingsGroup::addressEdited);
    connect(syncNowButton, &QPushButton::clicked, this, &SyncSettingsGroup::syncNow);
    // The label shows whatever text the controller reports when a sync-now ends.
    connect(&sync_, &SyncController::syncNowFinished, result, &QLabel::setText);
}

void SyncSettingsGroup::addressEdited() {
    // A fresh SyncSettings holding only the untrimmed address is built just to ask plainHttp().
    // The flag limits the warning to once for the life of this group.
    SyncSettings s;
    s.url = address->text();
    if (s.plainHttp() && !plainHttpSaid_) {
        plainHttpSaid_ = true;
        result->setText(SyncController::plainHttpText());
    }
}

bool SyncSettingsGroup::apply() {
    SyncSettings s;
    // Only the address is trimmed; the user name is passed as typed.
    s.url = address->text().trimmed();
    s.user = user->text();
    s.enabled = enabled->isChecked();
    const QString failure = sync_.applySettings(s, password->text());
    if (!failure.isEmpty()) {
        result->setText(failure);
        return false;
    }
    // The password is cleared only after success, so a failed apply keeps it for another try.
    password->clear();
    return true;
}

void SyncSettingsGroup::syncNow() {
    // What the fields say now is what is synced with.
    if (!apply())
        return;
    // This text stays until syncNowFinished replaces it.
    result->setText(QStringLiteral("正在同步……"));
    sync_.syncNow();
}
