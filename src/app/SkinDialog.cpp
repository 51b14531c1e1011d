/*
 * Builds the "选择皮肤" dialog: one list row per skin, each row holding the skin's path and
 * description as item data, a label that shows the current row's description, and the OK, Cancel
 * and "其它皮肤文件..." buttons. The constructor selects the skin in use by comparing absolute paths, or
 * else the first row. chosenPath() prefers a path handed to choose() over the list's selection.
 * choose() stores that path and accepts the dialog. showSelected() keeps the label and the OK
 * button in step with the current row.
 */
#include "app/SkinDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

SkinDialog::SkinDialog(const QList<SkinFile::Described>& skins, const QString& inUse,
                       QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("SkinDialog"));
    setWindowTitle(QStringLiteral("选择皮肤"));

    auto* caption = new QLabel(QStringLiteral("皮肤："), this);
    skinList = new QListWidget(this);
    skinList->setObjectName(QStringLiteral("skinList"));
    caption->setBuddy(skinList);
    for (const SkinFile::Described& skin : skins) {
        auto* item = new QListWidgetItem(skin.name, skinList);
        // The path goes in Qt::UserRole and the description in Qt::UserRole + 1; chosenPath() and
        // showSelected() read the same roles back, so the three must agree.
        item->setData(Qt::UserRole, skin.path);
        item->setData(Qt::UserRole + 1, skin.description);
        item->setToolTip(QDir::toNativeSeparators(skin.path));
        // Absolute paths are compared, so a relative and an absolute spelling of the same file
        // still select its row.
        if (QFileInfo(skin.path).absoluteFilePath() == QFileInfo(inUse).absoluteFilePath())
            skinList->setCurrentItem(item);
    }
    // When nothing matched, the first row is current, so OK is enabled whenever any skin is
    // listed.
    if (!skinList->currentItem() && skinList->count() > 0)
        skinList->setCurrentRow(0);
    // Room for the shipped skins and a few more without scrolling.
    skinList->setMinimumSize(280, skinList->sizeHintForRow(0) * 7 + 2 * skinList->frameWidth());

    descriptionLabel = new QLabel(this);
    descriptionLabel->setObjectName(QStringLiteral("skinDescription"));
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Two lines of text, whichever skin is selected: the dialog keeps its size.
    descriptionLabel->setMinimumHeight(descriptionLabel->fontMetrics().lineSpacing() * 3);

    otherButton = new QPushButton(QStringLiteral("其它皮肤文件..."), this);
    otherButton->setObjectName(QStringLiteral("otherSkin"));
    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("skinOk"));
    // OK is the default button and the other two are not auto-default, so Enter accepts the dialog
    // whichever button has focus.
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("skinCancel"));
    for (QPushButton* b : {otherButton, cancelButton})
        b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(otherButton);
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* column = new QVBoxLayout(this);
    column->addWidget(caption);
    column->addWidget(skinList, 1);
    column->addWidget(descriptionLabel);
    column->addLayout(buttons);

    connect(skinList, &QListWidget::currentItemChanged, this, &SkinDialog::showSelected);
    // Double-clicking a row, or pressing Enter on it, accepts the dialog with that row chosen.
    connect(skinList, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog only signals here; the path comes back through choose().
    connect(otherButton, &QPushButton::clicked, this, &SkinDialog::otherFileRequested);
    // Called once by hand because the initial selection was made before the signal was connected.
    showSelected();
}

QString SkinDialog::chosenPath() const {
    // A path from choose() wins, even though the list still has a row selected.
    if (!chosenElsewhere_.isEmpty())
        return chosenElsewhere_;
    const QListWidgetItem* item = skinList->currentItem();
    // Empty when the list is empty and choose() was never called.
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void SkinDialog::choose(const QString& path) {
    chosenElsewhere_ = path;
    accept();
}

void SkinDialog::showSelected() {
    const QListWidgetItem* item = skinList->currentItem();
    // OK is disabled while no row is current, as with an empty list.
    okButton->setEnabled(item != nullptr);
    if (!item) {
        descriptionLabel->setText(
            QStringLiteral("程序旁边没有找到皮肤。可以用“其它皮肤文件...”选择一个皮肤文件。"));
        return;
    }
    const QString description = item->data(Qt::UserRole + 1).toString();
    descriptionLabel->setText(description.isEmpty() ? QStringLiteral("这个皮肤没有说明。")
                                                    : description);
}
