/*
 * Builds the voice settings dialog, with every control at a fixed pixel position. Picking a voice
 * sets it on the ReadAloud at once and describes it in a panel whose line pitch is fitted to the
 * panel's height. "播放" speaks the test text with the rate and volume in the spin boxes, without
 * storing them. "确定" writes the voice, rate and volume into Sets and onto the reading. "取消" and
 * every other reject put the reading back to the values stored in Sets.
 */
#include "dialogs/VoiceDialog.h"

#include "platform/Voice.h"
#include "storage/SettingsRecord.h"
#include "view/ReadAloud.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Naming and placing the widget returns it, so each control is built in one expression; the
// coordinates fit the fixed 327 × 262 dialog.
template <typename W> W* placed(W* widget, const char* name, int x, int y, int w, int h) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

} // namespace

VoiceDialog::VoiceDialog(ReadAloud& reading, Sets& settings, const QString& downloadPage,
                         QWidget* parent)
    : QDialog(parent), reading_(reading), settings_(settings) {
    setObjectName(QStringLiteral("VoiceSets"));
    setWindowTitle(QStringLiteral("语音设置"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    QFont formFont(QStringLiteral("宋体"));
    formFont.setPixelSize(12);
    setFont(formFont);
    setFixedSize(327, 262);

    engineBox = placed(new QGroupBox(QStringLiteral("语音引擎"), this), "engineBox", 8, 8, 313, 55);
    voiceList = placed(new QComboBox(this), "VoiceList", 10, 32, 309, 25);
    voiceList->setEditable(false);
    // The combo box is a sibling of the group box it sits inside, and raise keeps it above that
    // box.
    voiceList->raise();

    auto* infoPanel = placed(new QFrame(this), "infoPanel", 8, 64, 311, 87);
    infoPanel->setFrameShape(QFrame::Box);
    voiceInfo = new QTextEdit(infoPanel);
    voiceInfo->setObjectName(QStringLiteral("VoiceInfo"));
    voiceInfo->setReadOnly(true);
    voiceInfo->setFrameShape(QFrame::NoFrame);
    // The panel is display only: no focus, no selection and no scroll bars. Text that does not fit
    // is clipped, which is why showChosenVoice fits the line pitch.
    voiceInfo->setFocusPolicy(Qt::NoFocus);
    voiceInfo->setTextInteractionFlags(Qt::NoTextInteraction);
    voiceInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    voiceInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    voiceInfo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    voiceInfo->viewport()->setAutoFillBackground(false);
    voiceInfo->document()->setDocumentMargin(1);
    auto* infoLayout = new QVBoxLayout(infoPanel);
    infoLayout->setContentsMargins(2, 1, 2, 1);
    infoLayout->addWidget(voiceInfo);

    placed(new QLabel(QStringLiteral("音速(-10~10)："), this), "rateCaption", 8, 157, 153, 33)
        ->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rateBox = placed(new QSpinBox(this), "rateset", 88, 160, 65, 20);
    rateBox->setRange(-10, 10);
    placed(new QLabel(QStringLiteral("音量(0~100)："), this), "volumeCaption", 166, 157, 153, 33)
        ->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    volumeBox = placed(new QSpinBox(this), "volset", 248, 160, 65, 20);
    volumeBox->setRange(0, 100);
    // The caption labels are 153 px wide and their rectangles cover the spin boxes, so the spin
    // boxes are raised to stay visible and clickable.
    rateBox->raise();
    volumeBox->raise();

    testText = placed(new QLineEdit(QStringLiteral("请在这里输入测试文本，点击播放试听效果"), this),
                      "TestText", 8, 192, 258, 20);
    playButton = placed(new QPushButton(QStringLiteral("播放"), this), "play", 272, 192, 47, 18);
    okButton = placed(new QPushButton(QStringLiteral("确定"), this), "Sure", 166, 216, 73, 33);
    // As the default button, "确定" is activated by Enter, which stores the settings.
    okButton->setDefault(true);
    cancelButton =
        placed(new QPushButton(QStringLiteral("取消"), this), "Cancel", 246, 216, 73, 33);

    // A link: underlined, with the hand cursor over it.
    downloadLink = placed(new QLabel(this), "goDown", 8, 225, 152, 13);
    downloadLink->setTextFormat(Qt::RichText);
    downloadLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    downloadLink->setCursor(Qt::PointingHandCursor);
    // The address is HTML-escaped so its characters cannot break the anchor markup; a click opens
    // it with the desktop's URL handler.
    downloadLink->setText(QStringLiteral("<a href=\"%1\">点击这里下载中文引擎</a>")
                              .arg(downloadPage.toHtmlEscaped()));
    connect(downloadLink, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });

    voiceList->addItems(reading_.voiceNames());
    // The engine installed, as its voices name their maker.
    if (Voice* voice = reading_.voice()) {
        const QList<VoiceToken> voices = voice->voices();
        // The group box title names the vendor of the first voice only, and is set only when that
        // vendor is not empty.
        if (!voices.isEmpty() && !voices.first().vendor.isEmpty())
            engineBox->setTitle(QStringLiteral("语音引擎：%1").arg(voices.first().vendor));
    }
    connect(voiceList, &QComboBox::currentIndexChanged, this, &VoiceDialog::showChosenVoice);
    // Selecting the stored voice makes it the reading's and describes it; a
    // stored number beyond the list selects nothing.
    voiceList->setCurrentIndex(settings_.voiceIndex < voiceList->count() ? settings_.voiceIndex
                                                                         : -1);
    showChosenVoice();
    // The stored rate and volume only fill the spin boxes here; the reading gets them on play,
    // "确定" or a reject.
    rateBox->setValue(settings_.voiceRate);
    volumeBox->setValue(settings_.voiceVolume);

    connect(playButton, &QPushButton::clicked, this, &VoiceDialog::playTrial);
    connect(okButton, &QPushButton::clicked, this, &VoiceDialog::storeAndClose);
    connect(cancelButton, &QPushButton::clicked, this, &VoiceDialog::reject);
}

void VoiceDialog::showChosenVoice() {
    // The choice reaches the reading at once, including -1 when nothing is selected; reject undoes
    // it.
    reading_.setVoiceIndex(voiceList->currentIndex());
    voiceInfo->clear();
    if (voiceList->currentIndex() < 0)
        return;
    // The description's lines stand as far apart as the font sets its lines
    // while they fit the panel; more lines move closer, at most to the
    // font's size, where the CJK glyphs begin to touch.
    voiceInfo->setPlainText(reading_.voiceInformation());
    // blockCount is at least 1, so the division below is safe.
    const int lines = std::max(1, voiceInfo->document()->blockCount());
    // The panel's layout sizes the box only as the dialog shows.
    voiceInfo->parentWidget()->layout()->activate();
    // Example: a box 83 px high with no frame and a margin of 1 gives 83 − 0 − 2 = 81 px. With 5
    // lines that is 16, clamped to a line spacing of 14; with 8 lines it is 10, raised to the
    // font's size of 12.
    const int room = voiceInfo->height() - 2 * voiceInfo->frameWidth() -
                     2 * int(std::ceil(voiceInfo->document()->documentMargin()));
    const int closest = voiceInfo->fontInfo().pixelSize();
    // Taking the larger of the two values as the upper bound keeps clamp's lower bound from
    // exceeding its upper bound.
    const int pitch = std::clamp(room / lines, closest,
                                 std::max(closest, voiceInfo->fontMetrics().lineSpacing()));
    QTextCursor all(voiceInfo->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat format;
    // A fixed line height applied to the whole selection gives every line of every block the same
    // pitch.
    format.setLineHeight(pitch, QTextBlockFormat::FixedHeight);
    all.mergeBlockFormat(format);
}

void VoiceDialog::playTrial() {
    Voice* voice = reading_.voice();
    if (!voice)
        return;
    // The rate and volume here are applied for the trial only; nothing is written to Sets.
    voice->connectEngine();
    voice->setRate(rateBox->value());
    voice->setVolume(volumeBox->value());
    voice->speak(testText->text());
}

void VoiceDialog::storeAndClose() {
    // Sets is written first, and the reading is then set from the stored values.
    settings_.voiceIndex = voiceList->currentIndex();
    settings_.voiceRate = rateBox->value();
    settings_.voiceVolume = volumeBox->value();
    reading_.setVoiceIndex(settings_.voiceIndex);
    reading_.setVoiceRate(settings_.voiceRate);
    reading_.setVoiceVolume(settings_.voiceVolume);
    accept();
}

// QDialog sends Esc and the close button through the virtual reject(), so every way out other than
// "确定" restores the reading from Sets, undoing the live voice change.
void VoiceDialog::reject() {
    reading_.setVoiceRate(settings_.voiceRate);
    reading_.setVoiceVolume(settings_.voiceVolume);
    reading_.setVoiceIndex(settings_.voiceIndex);
    QDialog::reject();
}
