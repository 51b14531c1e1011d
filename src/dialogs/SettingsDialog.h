#pragma once

#include "platform/FileDialogs.h"
#include "storage/SettingsRecord.h"

#include <QColor>
#include <QDialog>
#include <QFont>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

// The settings dialog ("设置"): the reading look, automatic turning, the
// rest reminder and a few switches, filled from the settings record. The
// dialog only edits its controls; writeTo gives the record the controls'
// values, and the settings controller pushes them into the page.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(const Sets& settings, QWidget* parent = nullptr);

    // The interval selecting a turning type puts in (3 s, 30 s, 300 ms) and
    // the caption of its unit.
    static int defaultInterval(TurningMode mode);
    static QString intervalCaption(TurningMode mode);
    // The picture chooser's types.
    static QList<FileFilter> pictureFilters();

    // Every field the dialog shows, from its controls, into `settings`; the
    // others stay.
    void writeTo(Sets& settings) const;

    // The font and text colour chosen so far; read only by "应用".
    QFont chosenFont() const { return font_; }
    void setChosenFont(const QFont& font) { font_ = font; }
    QColor chosenTextColor() const { return textColor_; }
    void setChosenTextColor(const QColor& color);
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);

    QPushButton* fontButton = nullptr;
    QPushButton* textColorButton = nullptr;
    QRadioButton* colorBackground = nullptr;
    QRadioButton* pictureBackground = nullptr;
    QPushButton* colorButton = nullptr;
    QLineEdit* pictureFile = nullptr;
    QToolButton* pictureBrowse = nullptr;
    QComboBox* pictureMode = nullptr;
    QCheckBox* memoryTrimming = nullptr;
    QCheckBox* autoFullScreen = nullptr;
    QCheckBox* autoSaveMark = nullptr;
    QCheckBox* autoTurning = nullptr;
    QCheckBox* rightScrollBar = nullptr;
    QCheckBox* oneFont = nullptr;
    QCheckBox* oneInstance = nullptr; // stored, never shown
    QCheckBox* punctuationRules = nullptr;
    // Typesetting
    QCheckBox* justified = nullptr;
    QCheckBox* collapseBlanks = nullptr;
    QCheckBox* rejoinLines = nullptr;
    QSpinBox* rowSpacing = nullptr;
    QSpinBox* columnSpacing = nullptr;
    QSpinBox* reminderHours = nullptr;
    QComboBox* turningType = nullptr;
    QLabel* intervalLabel = nullptr;
    QSpinBox* turningInterval = nullptr;
    QSpinBox* marginLeft = nullptr;
    QSpinBox* marginRight = nullptr;
    QSpinBox* marginTop = nullptr;
    QSpinBox* marginBottom = nullptr;
    QPushButton* voiceButton = nullptr;
    QPushButton* shortcutsButton = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    OpenFileDialog pictureDialog;

signals:
    void applyRequested();
    void voiceSettingsRequested();
    void shortcutsRequested();

public slots:
    // "设置字体", "字体颜色", the background colour: the platform's dialogs.
    void chooseFont();
    void chooseTextColor();
    void chooseBackgroundColor();
    // The browse button of the picture: a chooser starting at the current
    // name, or at the program's folder when that names no folder.
    void choosePicture();

private:
    void fill(const Sets& settings);
    void updateBackgroundControls();
    void updateTurningControls();
    void turningTypeChosen(int index);

    QFont font_;
    QColor textColor_;
    QColor backgroundColor_;
};
