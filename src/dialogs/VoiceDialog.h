#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextEdit;
class ReadAloud;
struct Sets;

// The voice settings dialog ("语音设置"): the voice to read with, its
// description, the rate and volume, and a trial of them on a sentence.
//
// The voice chosen in the list is the reading's voice at once, while the
// dialog is open; "确定" stores the choice with the rate and volume in the
// settings and gives them to the reading, "取消" (and Escape) gives the
// reading the stored ones back. Rate and volume are used only by "播放" and
// "确定".
class VoiceDialog : public QDialog {
    Q_OBJECT
public:
    // Filled from `reading`'s voices and the stored `settings`; both outlive
    // the dialog. `downloadPage` is the page "点击这里下载中文引擎" opens.
    VoiceDialog(ReadAloud& reading, Sets& settings, const QString& downloadPage,
                QWidget* parent = nullptr);

    QGroupBox* engineBox = nullptr; // names the engine installed
    QComboBox* voiceList = nullptr;
    QTextEdit* voiceInfo = nullptr;
    QSpinBox* rateBox = nullptr;
    QSpinBox* volumeBox = nullptr;
    QLineEdit* testText = nullptr;
    QPushButton* playButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QLabel* downloadLink = nullptr;

public slots:
    void showChosenVoice();
    void playTrial();
    void storeAndClose();
    void reject() override;

private:
    ReadAloud& reading_;
    Sets& settings_;
};
