#include "navigation/ContentsDialog.h"

#include "platform/MessageBox.h"
#include "view/ReadingView.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// How long one slice of a listing may keep the window from its events.
constexpr int SliceMs = 30;

} // namespace

// The listed headings: spans of the book's text, drawn on demand, so that a
// list of hundreds of thousands of lines costs little.
class HeadingModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void reset(const QString& text) {
        beginResetModel();
        headings_ = MatchList(text);
        endResetModel();
    }
    void appendFrom(const MatchList& found, int from) {
        if (from >= found.count())
            return;
        beginInsertRows({}, headings_.count(), found.count() - 1);
        for (int i = from; i < found.count(); ++i)
            headings_.append(found.firstIndex(i), found.length(i));
        endInsertRows();
    }
    void remove(int row) {
        beginRemoveRows({}, row, row);
        headings_.removeAt(row);
        endRemoveRows();
    }
    int position(int row) const { return headings_.firstIndex(row) + 1; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : headings_.count();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= headings_.count())
            return {};
        if (role == Qt::DisplayRole)
            return matchOnOneLine(headings_.value(index.row()));
        return {};
    }

private:
    MatchList headings_;
};

QStringList ContentsDialog::builtInPatterns() {
    // The third finds, at the start of a line and after any indentation of
    // ASCII or ideographic blanks: 第 + a number in Chinese numerals (〇 ○ 零
    // 两 and digit-by-digit forms included), ASCII or full-width digits +
    // 回/章/节/集/卷/部/篇, then a blank, comma, colon or full stop, the line's
    // end, or a short title with no sentence punctuation; and 楔子, 序章 and
    // 尾声 lines. A body sentence that begins with 第 (第一件，… 第三日，…
    // 第四回中既将…，…) has neither.
    return {
        QStringLiteral("第.*章.*"),
        QStringLiteral("第[〇一二三四五六七八九十百千]+章[, ].*\\n|第[0123456789]+章[, ].*\\n|"
                       "第[〇一二三四五六七八九十百千]+节[, ].*\\n|第[0123456789]+节[, ].*\\n|"
                       "第[〇一二三四五六七八九十百千]+集[, ].*\\n|第[0123456789]+集[, ].*\\n|"
                       "第[〇一二三四五六七八九十百千]+回[, ].*\\n|第[0123456789]+回[, ].*\\n|"
                       "正文[ ].*[0123456789]+[, ].*\\n"),
        QStringLiteral(
            "(?m)^[ \\t　]*\\K(?:第[〇○零一二两三四五六七八九十百千万廿0-9０-９]+"
            "[回章节節集卷部篇](?:[ 　,，:：.．。、].*|$|[^，。！？；：、,.!?;:\\n]{1,30}$)"
            "|(?:楔子|序章|尾声|尾聲)(?:[ 　,，:：.．。、].*|$))"),
    };
}

ContentsDialog::ContentsDialog(ReadingView& view, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), view_(view) {
    setObjectName(QStringLiteral("getMenu"));
    setWindowTitle(QStringLiteral("提取目录"));
    setFixedSize(328, 349);

    auto* keyGroup = new QGroupBox(QStringLiteral("关键字"), this);
    keyGroup->setObjectName(QStringLiteral("bsSkinRadioGroup1"));
    patternBox = new QComboBox(keyGroup);
    patternBox->setObjectName(QStringLiteral("SearchText"));
    patternBox->setEditable(true);
    patternBox->setInsertPolicy(QComboBox::NoInsert);
    patternBox->addItems(builtInPatterns());
    const QString thirdHint = QStringLiteral(
        "第三项查找行首（可有空格缩进）的章回标题：第001回、第１章、第一二零回等写法，"
        "回、章、节、集、卷、部、篇，以及楔子、序章、尾声");
    patternBox->setItemData(2, thirdHint, Qt::ToolTipRole);
    patternBox->setToolTip(QStringLiteral("关键字支持正则表达式\r"
                                          "如果默认的关键字不能找到，请尝试下拉菜单第二项\r"
                                          "如果还是不能，请查看帮助文档中的正则表达式。\r") +
                           thirdHint);
    patternBox->setCurrentIndex(0);
    // A pattern longer than the box shows its beginning.
    patternBox->lineEdit()->setCursorPosition(0);
    connect(patternBox, &QComboBox::currentIndexChanged, this,
            [this] { patternBox->lineEdit()->setCursorPosition(0); });
    listButton = new QPushButton(QStringLiteral("列取目录"), keyGroup);
    listButton->setObjectName(QStringLiteral("search"));
    auto* keyRow = new QHBoxLayout(keyGroup);
    keyRow->addWidget(patternBox, 1);
    keyRow->addWidget(listButton);

    model_ = new HeadingModel(this);
    headingList = new QListView(this);
    headingList->setObjectName(QStringLiteral("showMenu"));
    headingList->setModel(model_);
    headingList->setUniformItemSizes(true);
    headingList->setSelectionMode(QAbstractItemView::SingleSelection);
    headingList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    headingList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("countLabel"));
    goOnClickBox = new QCheckBox(QStringLiteral("单击时转到章节处"), this);
    goOnClickBox->setObjectName(QStringLiteral("clickandgo"));
    deleteButton = new QPushButton(QStringLiteral("删除选中项"), this);
    deleteButton->setObjectName(QStringLiteral("bsSkinButton3"));
    deleteButton->setEnabled(false);
    addButton = new QPushButton(QStringLiteral("添加"), this);
    addButton->setObjectName(QStringLiteral("bsSkinButton1"));
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("bsSkinButton2"));
    closeButton->setAutoDefault(false);
    addButton->setAutoDefault(false);
    deleteButton->setAutoDefault(false);
    listButton->setDefault(true);

    auto* optionRow = new QHBoxLayout;
    optionRow->addWidget(goOnClickBox);
    optionRow->addStretch(1);
    optionRow->addWidget(countLabel);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(deleteButton);
    buttonRow->addStretch(1);
    buttonRow->addWidget(addButton);
    buttonRow->addWidget(closeButton);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->addWidget(keyGroup);
    column->addWidget(headingList, 1);
    column->addLayout(optionRow);
    column->addLayout(buttonRow);

    sliceTimer_.setSingleShot(true);
    sliceTimer_.setInterval(0);
    connect(&sliceTimer_, &QTimer::timeout, this, &ContentsDialog::listSlice);
    connect(listButton, &QPushButton::clicked, this, &ContentsDialog::searchClick);
    connect(headingList, &QListView::clicked, this, &ContentsDialog::lineClicked);
    connect(headingList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ContentsDialog::updateDeleteButton);
    connect(deleteButton, &QPushButton::clicked, this, &ContentsDialog::deleteSelected);
    connect(addButton, &QPushButton::clicked, this, [this] {
        cancelListing();
        emit addRequested(positions());
        accept();
    });
    connect(closeButton, &QPushButton::clicked, this, [this] {
        cancelListing();
        QDialog::reject();
    });

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

ContentsDialog::~ContentsDialog() = default;

QList<int> ContentsDialog::positions() const {
    QList<int> positions;
    positions.reserve(model_->rowCount());
    for (int row = 0; row < model_->rowCount(); ++row)
        positions.append(model_->position(row));
    return positions;
}

void ContentsDialog::searchClick() {
    RegularExpression re;
    if (!re.setPattern(patternBox->currentText())) {
        MessageBox::error(this, re.errorText());
        return;
    }
    sliceTimer_.stop();
    scan_ = std::make_unique<MatchScan>(re, view_.text());
    taken_ = 0;
    cancelled_ = false;
    model_->reset(view_.text());
    updateDeleteButton();
    listSlice();
}

void ContentsDialog::listSlice() {
    if (!scan_)
        return;
    const bool done = scan_->run(SliceMs);
    model_->appendFrom(scan_->matches(), taken_);
    taken_ = scan_->matches().count();
    if (done)
        scan_.reset();
    else
        sliceTimer_.start();
    showCount();
}

void ContentsDialog::cancelListing() {
    if (!scan_)
        return;
    sliceTimer_.stop();
    scan_.reset();
    cancelled_ = true;
    showCount();
}

void ContentsDialog::reject() {
    // Esc stops a listing first; a second Esc closes.
    if (scan_) {
        cancelListing();
        return;
    }
    QDialog::reject();
}

void ContentsDialog::showCount() {
    const int n = model_->rowCount();
    if (scan_)
        countLabel->setText(QStringLiteral("正在查找：%1处（Esc停止）").arg(n));
    else if (cancelled_)
        countLabel->setText(QStringLiteral("已停止：%1处").arg(n));
    else
        countLabel->setText(QStringLiteral("共找到%1处").arg(n));
}

void ContentsDialog::lineClicked(const QModelIndex& index) {
    if (goOnClickBox->isChecked() && index.isValid())
        view_.setPosition(model_->position(index.row()));
    updateDeleteButton();
}

void ContentsDialog::updateDeleteButton() {
    deleteButton->setEnabled(headingList->selectionModel()->hasSelection());
}

void ContentsDialog::deleteSelected() {
    const QModelIndexList selected = headingList->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // A listing still running appends after the lines already taken; those
    // are the model's rows, so a deletion does not disturb it.
    model_->remove(selected.first().row());
    showCount();
    updateDeleteButton();
}
