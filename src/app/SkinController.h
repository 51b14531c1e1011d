#pragma once

#include "app/SkinDialog.h"
#include "platform/FileDialogs.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QAction;
class QWidget;
class ReadingView;
struct ReadingState;

// The choice of skin: "更换皮肤(&P)..." offers the skins of the skins
// folders by name (or a style sheet elsewhere, through a file dialog) and
// applies the one chosen to the whole application, "恢复默认皮肤" returns to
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

    // "选择皮肤" while it is open.
    SkinDialog* chooser() const { return chooser_; }
    // The file dialog behind its "其它皮肤文件..." (for tests, which read its
    // title and folder).
    const OpenFileDialog& dialog() const { return dialog_; }
    // The folders whose skins the chooser lists: at first those beside the
    // program (SkinFile::folders).
    void setFolders(const QStringList& folders) { folders_ = folders; }

public slots:
    // Start-up: applies the stored skin unless it is the built-in look. A
    // stored file that cannot be used any more is reported once and the
    // built-in look takes its place.
    void applyStoredSkin();
    // Opens "选择皮肤"; the skin chosen there is applied when it closes, and
    // a cancelled dialog changes nothing.
    void changeSkin();
    void restoreDefaultSkin();

private:
    // Applies the skin at `path`; when it is unusable, shows why followed by
    // `outcome` and returns false.
    bool applyFile(const QString& path, const QString& outcome);
    // Applies `sheet` (empty: the built-in look); false when Qt refuses it.
    bool applySheet(const QString& sheet);
    void showDefaultAction();
    void chooseOtherFile();
    void applyChosen(const QString& path);

    ReadingState& state_;
    ReadingView& view_;
    QWidget& window_;
    QAction& defaultSkin_;
    OpenFileDialog dialog_;
    QStringList folders_;
    QPointer<SkinDialog> chooser_;
};
