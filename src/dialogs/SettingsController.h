#pragma once

#include "dialogs/SettingsDialog.h"

#include <QObject>
#include <QPointer>

class QWidget;
class ReadingView;
class SyncController;
class SyncSettingsGroup;
struct ReadingState;

// The settings dialog's life: a fresh dialog each time, modal, filled from
// the settings record; "应用" and "确定" write the record and push the look,
// turning and margins into the page. The database is not written here: the
// settings are stored at exit, and the look travels with the open book.
class SettingsController : public QObject {
    Q_OBJECT
public:
    // `window` is the main window, owner of the dialog.
    SettingsController(ReadingState& state, ReadingView& view, QWidget& window,
                       QObject* parent = nullptr);
    ~SettingsController() override;

    // The dialog while it is open.
    SettingsDialog* dialog() const { return dialog_; }
    // The dialog gets a sync block, applied with the rest.
    void setSync(SyncController* sync) { sync_ = sync; }

public slots:
    void showDialog();
    // The dialog's values into the settings and the page. A picture the page
    // cannot show is reported by the page and leaves the colour background.
    void apply();

signals:
    // Before the dialog shows: the tool bar goes away first.
    void opening();
    // The settings changed: the timers and the right-hand scroll bar follow
    // them.
    void applied();
    // The dialog's buttons for the voice and shortcut dialogs; `owner` is the
    // settings dialog.
    void voiceSettingsRequested(QWidget* owner);
    void shortcutsRequested(QWidget* owner);

private:
    ReadingState& state_;
    ReadingView& view_;
    QWidget& window_;
    QPointer<SettingsDialog> dialog_;
    SyncController* sync_ = nullptr;
    QPointer<SyncSettingsGroup> syncGroup_;
};
