#pragma once

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SyncController;

// The settings dialog's sync block: the WebDAV address, the user, the
// password (kept in the keyring, never in data.dat), on/off, and
// "立即同步" with its result.
class SyncSettingsGroup : public QGroupBox {
    Q_OBJECT
public:
    SyncSettingsGroup(SyncController& sync, QWidget* parent = nullptr);

    // The fields into the sync settings; false (and the reason shown) when
    // they could not be stored.
    bool apply();

    QCheckBox* enabled = nullptr;
    QLineEdit* address = nullptr;
    QLineEdit* user = nullptr;
    QLineEdit* password = nullptr;
    QPushButton* syncNowButton = nullptr;
    QLabel* result = nullptr;

private:
    void syncNow();
    void addressEdited();

    SyncController& sync_;
    bool plainHttpSaid_ = false;
};
