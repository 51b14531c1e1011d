/*
 * Builds the settings dialog from four groups of controls laid out in two columns, with a row of
 * buttons below, and gives every control an object name. fill copies a settings record into the
 * controls, and writeTo copies them back. The font and the two colours are not held by any
 * control: they live in font_, textColor_ and backgroundColor_, and change only through the
 * platform's dialogs or the setters. "应用" emits applyRequested, "确定" emits it and then accepts,
 * and "取消" rejects. The voice and shortcut buttons only emit signals, which the controller
 * answers.
 */
#include "dialogs/SettingsDialog.h"

#include "view/BgrColor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands back the same pointer, so a widget can be created, named and
// stored in one expression.
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The range is set before the value, so a value outside [low, high] is clamped by the spin box
// rather than kept.
QSpinBox* spin(QWidget* parent, const char* name, int low, int high, int value) {
    auto* box = named(new QSpinBox(parent), name);
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

// A 28×14 colour sample with a gray outline. The rectangle is shrunk by one pixel so the outline's
// right and bottom edges stay inside the pixmap.
QIcon swatch(const QColor& color) {
    QPixmap pixmap(28, 14);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

} // namespace

// ByLine gives 3 and ByPage gives 30, in seconds. ByPixel leaves the switch, and so does any value
// outside the three cases, so both end at 300, which intervalCaption labels as milliseconds.
int SettingsDialog::defaultInterval(TurningMode mode) {
    switch (mode) {
    case TurningMode::ByLine:
        return 3;
    case TurningMode::ByPage:
        return 30;
    case TurningMode::ByPixel:
        break;
    }
    return 300;
}

// Only ByPixel is captioned in milliseconds; every other mode is captioned in seconds.
QString SettingsDialog::intervalCaption(TurningMode mode) {
    return mode == TurningMode::ByPixel ? QStringLiteral("时间间隔(毫秒)：")
                                        : QStringLiteral("时间间隔(秒)：");
}

// The first filter joins all seven patterns. Each later entry, built by `one`, holds a single
// pattern.
QList<FileFilter> SettingsDialog::pictureFilters() {
    const auto one = [](const char* caption, const char* pattern) {
        return FileFilter{QString::fromUtf8(caption), {QString::fromUtf8(pattern)}};
    };
    return {{QStringLiteral("All (*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)"),
             {QStringLiteral("*.gif"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
              QStringLiteral("*.bmp"), QStringLiteral("*.ico"), QStringLiteral("*.emf"),
              QStringLiteral("*.wmf")}},
            one("GIF Image (*.gif)", "*.gif"),
            one("JPEG Image File (*.jpg)", "*.jpg"),
            one("JPEG Image File (*.jpeg)", "*.jpeg"),
            one("Bitmaps (*.bmp)", "*.bmp"),
            one("Icons (*.ico)", "*.ico"),
            one("Enhanced Metafiles (*.emf)", "*.emf"),
            one("Metafiles (*.wmf)", "*.wmf")};
}

SettingsDialog::SettingsDialog(const Sets& settings, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("设置"));

    // Font and background.
    auto* look = named(new QGroupBox(QStringLiteral("字体及背景设置"), this), "lookGroup");
    fontButton = named(new QPushButton(QStringLiteral("设置字体"), look), "fontButton");
    textColorButton = named(new QPushButton(QStringLiteral("字体颜色"), look), "FontColor");
    // Both radio buttons have `look` as parent, so they are auto-exclusive: checking one unchecks
    // the other.
    colorBackground = named(new QRadioButton(QStringLiteral("背景颜色"), look), "b1");
    pictureBackground = named(new QRadioButton(QStringLiteral("背景图片"), look), "b2");
    colorButton = named(new QPushButton(look), "color1");
    pictureFile = named(new QLineEdit(look), "file1");
    // The name changes only through the browse button, in choosePicture.
    pictureFile->setReadOnly(true);
    pictureBrowse = named(new QToolButton(look), "file1Button");
    pictureBrowse->setText(QStringLiteral("..."));
    pictureMode = named(new QComboBox(look), "bgmode");
    // An item's index is the stored background mode: fill selects int(s.backgroundMode), and
    // writeTo converts the index back.
    pictureMode->addItems({QStringLiteral("居中"), QStringLiteral("拉伸"), QStringLiteral("平铺")});
    auto* lookGrid = new QGridLayout(look);
    lookGrid->addWidget(fontButton, 0, 0);
    lookGrid->addWidget(textColorButton, 0, 1);
    lookGrid->addWidget(colorBackground, 1, 0);
    lookGrid->addWidget(colorButton, 1, 1);
    lookGrid->addWidget(pictureBackground, 2, 0);
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addWidget(pictureFile, 1);
    pictureRow->addWidget(pictureBrowse);
    lookGrid->addLayout(pictureRow, 2, 1);
    lookGrid->addWidget(pictureMode, 3, 1);

    // Switches, spacings, the reminder.
    auto* other = named(new QGroupBox(QStringLiteral("其它设置"), this), "otherGroup");
    memoryTrimming = named(new QCheckBox(QStringLiteral("自动清理内存"), other), "s1");
    autoFullScreen = named(new QCheckBox(QStringLiteral("自动全屏"), other), "s2");
    autoSaveMark = named(new QCheckBox(QStringLiteral("自动保存书签"), other), "s3");
    autoTurning = named(new QCheckBox(QStringLiteral("自动翻页"), other), "s4");
    rightScrollBar = named(new QCheckBox(QStringLiteral("显示右侧滚动条"), other), "ScrollBars");
    oneFont = named(new QCheckBox(QStringLiteral("使用统一字体"), other), "UseOneFont");
    oneFont->setToolTip(QStringLiteral("选择此项，将不会在打开文件的时候读取书签中的字体"));
    oneInstance = named(new QCheckBox(QStringLiteral("只允许一个实例"), other), "OnyOne");
    oneInstance->setToolTip(QStringLiteral(
        "同一时间，只能运行一个羽页电子书阅读器，更改此项需要重新打开本程序才能生效"));
    // It is never shown, but fill and writeTo still pass its value through, so the stored value
    // survives a round trip.
    oneInstance->setVisible(false);
    punctuationRules =
        named(new QCheckBox(QStringLiteral("标点避头尾"), other), "PunctuationRules");
    punctuationRules->setToolTip(
        QStringLiteral("句号、逗号等标点不出现在行首，左引号、左括号不出现在行尾"));
    // The spacings accept 0 to 255 and the reminder 1 to 12 hours. The initial values are replaced
    // by fill.
    rowSpacing = spin(other, "hj", 0, 255, 0);
    columnSpacing = spin(other, "lj", 0, 255, 0);
    reminderHours = spin(other, "txsj", 1, 12, 1);
    reminderHours->setToolTip(QStringLiteral("定时提醒,单位小时"));
    auto* otherGrid = new QGridLayout(other);
    otherGrid->addWidget(memoryTrimming, 0, 0);
    otherGrid->addWidget(autoFullScreen, 0, 1);
    otherGrid->addWidget(autoSaveMark, 1, 0);
    otherGrid->addWidget(autoTurning, 1, 1);
    otherGrid->addWidget(rightScrollBar, 2, 0);
    otherGrid->addWidget(oneFont, 2, 1);
    otherGrid->addWidget(punctuationRules, 3, 0);
    auto* numbers = new QFormLayout;
    numbers->addRow(named(new QLabel(QStringLiteral("行距："), other), "rowSpacingCaption"),
                    rowSpacing);
    numbers->addRow(named(new QLabel(QStringLiteral("列宽："), other), "columnSpacingCaption"),
                    columnSpacing);
    numbers->addRow(named(new QLabel(QStringLiteral("提醒时间："), other), "reminderHoursCaption"),
                    reminderHours);
    // The three numbers span both columns under the check boxes.
    otherGrid->addLayout(numbers, 4, 0, 1, 2);

    // Automatic turning.
    auto* turning = named(new QGroupBox(QStringLiteral("自动翻页设置"), this), "turningGroup");
    turningType = named(new QComboBox(turning), "fylx");
    // The item order must match what turningModeFromStored expects, since fill and writeTo move
    // indices and modes back and forth.
    turningType->addItems(
        {QStringLiteral("按行翻页"), QStringLiteral("按页翻页"), QStringLiteral("按像素翻页")});
    // This holds the by-line caption only until fill calls turningTypeChosen, which sets the
    // caption for the stored type.
    intervalLabel = named(new QLabel(intervalCaption(TurningMode::ByLine), turning), "sjtitle");
    // The range 0 to 1000 covers every default: 3, 30 and 300.
    turningInterval = spin(turning, "fysj", 0, 1000, 3);
    auto* turningForm = new QFormLayout(turning);
    turningForm->addRow(
        named(new QLabel(QStringLiteral("翻页类型："), turning), "turningTypeCaption"),
        turningType);
    turningForm->addRow(intervalLabel, turningInterval);

    // Margins.
    auto* margins = named(new QGroupBox(QStringLiteral("边距设置"), this), "marginsGroup");
    marginLeft = spin(margins, "Mleft", 0, 1000, 3);
    marginRight = spin(margins, "Mright", 0, 1000, 3);
    marginTop = spin(margins, "Mtop", 0, 1000, 3);
    marginBottom = spin(margins, "Mbottom", 0, 1000, 3);
    auto* marginGrid = new QGridLayout(margins);
    marginGrid->addWidget(new QLabel(QStringLiteral("左："), margins), 0, 0);
    marginGrid->addWidget(marginLeft, 0, 1);
    marginGrid->addWidget(new QLabel(QStringLiteral("右："), margins), 0, 2);
    marginGrid->addWidget(marginRight, 0, 3);
    marginGrid->addWidget(new QLabel(QStringLiteral("上："), margins), 1, 0);
    marginGrid->addWidget(marginTop, 1, 1);
    marginGrid->addWidget(new QLabel(QStringLiteral("下："), margins), 1, 2);
    marginGrid->addWidget(marginBottom, 1, 3);

    // Typesetting: rules for what the page shows, never for the text.
    auto* typesetting = named(new QGroupBox(QStringLiteral("排版设置"), this), "Typesetting");
    justified = named(new QCheckBox(QStringLiteral("两端对齐"), typesetting), "Justify");
    justified->setToolTip(QStringLiteral("除段落的最后一行外，每行都排满整个版面宽度"));
    collapseBlanks =
        named(new QCheckBox(QStringLiteral("合并空行，统一缩进"), typesetting), "CollapseBlanks");
    collapseBlanks->setToolTip(
        QStringLiteral("连续的空行只显示为一个段落间隔，段首空白统一显示为两个字的缩进"));
    rejoinLines = named(new QCheckBox(QStringLiteral("重新分段"), typesetting), "RejoinLines");
    rejoinLines->setToolTip(
        QStringLiteral("文件把段落断成长度相近的行时，在页面上把这些行接回原来的段落"));
    auto* typesettingColumn = new QVBoxLayout(typesetting);
    typesettingColumn->addWidget(justified);
    typesettingColumn->addWidget(collapseBlanks);
    typesettingColumn->addWidget(rejoinLines);

    voiceButton = named(new QPushButton(QStringLiteral("语音设置"), this), "VoiceSet");
    shortcutsButton = named(new QPushButton(QStringLiteral("快捷键设置"), this), "shortcutsButton");
    applyButton = named(new QPushButton(QStringLiteral("应用"), this), "applyButton");
    okButton = named(new QPushButton(QStringLiteral("确定"), this), "okButton");
    cancelButton = named(new QPushButton(QStringLiteral("取消"), this), "cancelButton");
    // Only "确定" stays a default button, so Enter in the dialog confirms rather than pressing
    // apply, cancel or another button.
    for (QPushButton* b : {voiceButton, shortcutsButton, applyButton, cancelButton})
        b->setAutoDefault(false);
    okButton->setDefault(true);

    // Two columns of groups whose last groups take up the difference in
    // height, so both end on one line; the buttons in one row below.
    auto* left = new QVBoxLayout;
    left->addWidget(look);
    left->addWidget(turning);
    // The stretch on the last group of each column takes up the extra height, so both columns end
    // on one line.
    left->addWidget(margins, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(other);
    right->addWidget(typesetting, 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(voiceButton);
    buttons->addWidget(shortcutsButton);
    buttons->addStretch(1);
    buttons->addWidget(applyButton);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* column = new QVBoxLayout(this);
    column->addLayout(columns);
    // The buttons row must stay the last item of this column: the settings controller inserts the
    // sync block at count()-1, just above it.
    column->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Title and filters are set once here; choosePicture sets the file name and starting folder on
    // each use.
    pictureDialog.title = QStringLiteral("选择背景图片");
    pictureDialog.filters = pictureFilters();

    connect(fontButton, &QPushButton::clicked, this, &SettingsDialog::chooseFont);
    connect(textColorButton, &QPushButton::clicked, this, &SettingsDialog::chooseTextColor);
    connect(colorButton, &QPushButton::clicked, this, &SettingsDialog::chooseBackgroundColor);
    connect(pictureBrowse, &QToolButton::clicked, this, &SettingsDialog::choosePicture);
    connect(colorBackground, &QRadioButton::toggled, this,
            &SettingsDialog::updateBackgroundControls);
    connect(autoTurning, &QCheckBox::toggled, this, &SettingsDialog::updateTurningControls);
    // activated fires only on the user's choice, not on setCurrentIndex, so only the user resets
    // the interval to the type's default. For that reason fill calls turningTypeChosen itself.
    connect(turningType, qOverload<int>(&QComboBox::activated), this,
            &SettingsDialog::turningTypeChosen);
    connect(applyButton, &QPushButton::clicked, this, &SettingsDialog::applyRequested);
    // applyRequested is emitted before accept, so the controller's apply reads the controls while
    // the dialog is still open.
    connect(okButton, &QPushButton::clicked, this, [this] {
        emit applyRequested();
        accept();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(voiceButton, &QPushButton::clicked, this, &SettingsDialog::voiceSettingsRequested);
    connect(shortcutsButton, &QPushButton::clicked, this, &SettingsDialog::shortcutsRequested);

    // fill runs after the connections, so the toggled signals that its setChecked calls send
    // already reach the enable-state slots.
    fill(settings);
    okButton->setFocus();
}

void SettingsDialog::fill(const Sets& s) {
    font_ = s.font.toQFont();
    setChosenTextColor(colorFromBgr(s.font.color));
    setBackgroundColor(colorFromBgr(s.color));
    rowSpacing->setValue(s.lineSpacing);
    columnSpacing->setValue(s.letterSpacing);
    (s.pictureBackground ? pictureBackground : colorBackground)->setChecked(true);
    // This explicit call is needed because toggled fires only on a change. When the picture button
    // is checked, colorBackground stays unchecked and sends no signal.
    updateBackgroundControls();
    marginLeft->setValue(s.marginLeft);
    marginRight->setValue(s.marginRight);
    marginTop->setValue(s.marginTop);
    marginBottom->setValue(s.marginBottom);
    pictureFile->setText(s.backgroundFile);
    pictureMode->setCurrentIndex(int(s.backgroundMode));
    memoryTrimming->setChecked(s.memoryTrimming);
    autoFullScreen->setChecked(s.autoFullScreen);
    autoSaveMark->setChecked(s.autoSaveMark);
    autoTurning->setChecked(s.autoTurning);
    reminderHours->setValue(s.reminderHours);
    oneFont->setChecked(s.useOneFont);
    rightScrollBar->setChecked(s.showScrollBar);
    punctuationRules->setChecked(s.punctuationRules);
    justified->setChecked(s.justified);
    collapseBlanks->setChecked(s.collapseBlanks);
    rejoinLines->setChecked(s.rejoinLines);
    // The type's default interval first, then the stored one, which wins.
    turningType->setCurrentIndex(int(s.turningMode));
    // setCurrentIndex sends no activated signal, so the default interval comes from this direct
    // call. For example, a stored ByPage interval of 45 first gets a seconds caption and 30, and
    // then 45.
    turningTypeChosen(turningType->currentIndex());
    turningInterval->setValue(s.turningInterval);
    // If autoTurning stays unchecked it sends no toggled signal, so this call is what disables the
    // type and interval controls.
    updateTurningControls();
    oneInstance->setChecked(s.singleInstance);
}

void SettingsDialog::writeTo(Sets& s) const {
    s.font.name = font_.family();
    // pointSize is -1 for a font sized in pixels; in that case the record keeps its old size.
    if (font_.pointSize() > 0)
        s.font.size = font_.pointSize();
    // Style bits: bold 1, italic 2, underline 4, strikeout 8. Bold with italic gives 3.
    s.font.style = (font_.bold() ? 1 : 0) | (font_.italic() ? 2 : 0) | (font_.underline() ? 4 : 0) |
                   (font_.strikeOut() ? 8 : 0);
    s.font.color = bgrFromColor(textColor_);
    s.color = bgrFromColor(backgroundColor_);
    s.pictureBackground = pictureBackground->isChecked();
    s.backgroundFile = pictureFile->text();
    s.backgroundMode = backgroundModeFromStored(pictureMode->currentIndex());
    s.memoryTrimming = memoryTrimming->isChecked();
    s.autoFullScreen = autoFullScreen->isChecked();
    s.autoSaveMark = autoSaveMark->isChecked();
    s.autoTurning = autoTurning->isChecked();
    s.showScrollBar = rightScrollBar->isChecked();
    s.lineSpacing = rowSpacing->value();
    s.letterSpacing = columnSpacing->value();
    s.turningMode = turningModeFromStored(turningType->currentIndex());
    s.turningInterval = turningInterval->value();
    s.reminderHours = reminderHours->value();
    s.useOneFont = oneFont->isChecked();
    s.singleInstance = oneInstance->isChecked();
    s.marginLeft = marginLeft->value();
    s.marginTop = marginTop->value();
    s.marginRight = marginRight->value();
    s.marginBottom = marginBottom->value();
    s.punctuationRules = punctuationRules->isChecked();
    s.justified = justified->isChecked();
    s.collapseBlanks = collapseBlanks->isChecked();
    s.rejoinLines = rejoinLines->isChecked();
}

// Keeps the colour and the button's swatch in step; fill and chooseTextColor both go through here.
void SettingsDialog::setChosenTextColor(const QColor& color) {
    textColor_ = color;
    textColorButton->setIcon(swatch(color));
}

void SettingsDialog::setBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    colorButton->setIcon(swatch(color));
    // The button also shows the colour as an upper-case #RRGGBB name.
    colorButton->setText(color.name().toUpper());
}

// With colour chosen, only the colour button is enabled; with a picture chosen, only the file
// name, browse button and mode are.
void SettingsDialog::updateBackgroundControls() {
    const bool colour = colorBackground->isChecked();
    colorButton->setEnabled(colour);
    pictureFile->setEnabled(!colour);
    pictureBrowse->setEnabled(!colour);
    pictureMode->setEnabled(!colour);
}

// The type and interval can be edited only while automatic turning is checked.
void SettingsDialog::updateTurningControls() {
    turningType->setEnabled(autoTurning->isChecked());
    turningInterval->setEnabled(autoTurning->isChecked());
}

// The type's default interval overwrites whatever was typed. Choosing 按像素翻页, for example, shows
// the millisecond caption and puts in 300.
void SettingsDialog::turningTypeChosen(int index) {
    const TurningMode mode = turningModeFromStored(index);
    intervalLabel->setText(intervalCaption(mode));
    turningInterval->setValue(defaultInterval(mode));
}

void SettingsDialog::chooseFont() {
    // The dialog lists the families this system has: a stored name it does
    // not have (宋体 from a data.dat written elsewhere) starts it on the
    // family drawn in its place, not on its first entry.
    QFont start = font_;
    start.setFamily(QFontInfo(font_).family());
    bool ok = false;
    QFont font = QFontDialog::getFont(&ok, start, this, QStringLiteral("字体"));
    // A cancelled font dialog leaves font_ as it was.
    if (!ok)
        return;
    // The family left as it was keeps its stored name.
    if (font.family() == start.family())
        font.setFamily(font_.family());
    font_ = font;
}

void SettingsDialog::chooseTextColor() {
    const QColor color = QColorDialog::getColor(textColor_, this, QStringLiteral("字体颜色"));
    // A cancelled colour dialog returns an invalid colour, which keeps the old colour.
    if (color.isValid())
        setChosenTextColor(color);
}

void SettingsDialog::chooseBackgroundColor() {
    const QColor color = QColorDialog::getColor(backgroundColor_, this, QStringLiteral("背景颜色"));
    if (color.isValid())
        setBackgroundColor(color);
}

void SettingsDialog::choosePicture() {
    const QString current = pictureFile->text().trimmed();
    pictureDialog.fileName = current;
    // The folder is cleared on each use, so an earlier fallback does not carry over.
    pictureDialog.initialFolder.clear();
    // An empty name, or one whose folder is missing, starts the chooser at the program's folder. A
    // bare name such as a.jpg names the current directory, which exists, so it gets no fallback.
    if (current.isEmpty() || !QFileInfo(current).dir().exists())
        pictureDialog.initialFolder = QCoreApplication::applicationDirPath();
    // Only a confirmed choice replaces the name.
    if (pictureDialog.choose(this))
        pictureFile->setText(pictureDialog.fileName);
}
