#pragma once

#include "dialogs/VoiceDialog.h"

#include <QObject>
#include <QPointer>

class QWidget;
class ReadAloud;
struct ReadingState;

// Opens the voice settings dialog, from the voice menu or from the settings
// dialog's "语音设置" button.
class VoiceSetsController : public QObject {
    Q_OBJECT
public:
    // `window` is the main window, the dialog's owner unless another is
    // given. Everything given outlives the controller.
    VoiceSetsController(ReadingState& state, ReadAloud& reading, QWidget& window,
                        QObject* parent = nullptr);
    ~VoiceSetsController() override;

    // Where "点击这里下载中文引擎" leads: the voices page of the product's
    // web site.
    static QString defaultDownloadPage();
    void setDownloadPage(const QString& address) { downloadPage_ = address; }

    // The dialog while it is open.
    VoiceDialog* dialog() const { return dialog_; }

public slots:
    // Stops reading aloud (it does not resume afterwards) and shows the
    // dialog modal to the application, owned by `owner` (the main window
    // when null); it is destroyed when it closes.
    void openVoiceSettings(QWidget* owner = nullptr);

private:
    ReadingState& state_;
    ReadAloud& reading_;
    QWidget& window_;
    QString downloadPage_;
    QPointer<VoiceDialog> dialog_;
};
