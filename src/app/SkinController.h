#pragma once

#include "platform/FileDialogs.h"

#include <QObject>

class QAction;
class QWidget;
class ReadingView;
struct ReadingState;

// The choice of skin: "更换皮肤(&P)..." picks a style sheet from the skins
// folder and applies it to the whole application, "恢复默认皮肤" returns to
// the built-in look. The skin in use is Settings.skinFile (its path, or
// "0"), stored with the settings at exit and applied again at start-up.
//
// A file that is not a usable style sheet leaves the look as it was and is
// reported in a message box. The "恢复默认皮肤" action is visible exactly
// while a skin file is in use.
class SkinController : public QObject {
    Q_OBJECT
public:
    SkinController(ReadingState& state, ReadingView& view, QWidget& window, QAction& changeSkin,
                   QAction& defaultSkin, QObject* parent = nullptr);

    // The dialog "选择皮肤" (for tests, which read its title and folder).
    const OpenFileDialog& dialog() const { return dialog_; }

public slots:
    // Start-up: applies the stored skin unless it is the built-in look. A
    // stored file that cannot be used any more is reported once and the
    // built-in look takes its place.
    void applyStoredSkin();
    // Asks for a skin file and applies it; a cancelled dialog changes nothing.
    void changeSkin();
    void restoreDefaultSkin();

private:
    // Applies the skin at `path`; when it is unusable, shows why followed by
    // `outcome` and returns false.
    bool applyFile(const QString& path, const QString& outcome);
    // Applies `sheet` (empty: the built-in look); false when Qt refuses it.
    bool applySheet(const QString& sheet);
    void showDefaultAction();

    ReadingState& state_;
    ReadingView& view_;
    QWidget& window_;
    QAction& defaultSkin_;
    OpenFileDialog dialog_;
};
