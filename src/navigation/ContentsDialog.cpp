#include "navigation/ContentsDialog.h"

#include "navigation/HeadingSequence.h"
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
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// How long one slice of a listing may keep the window from its events.
constexpr int SliceMs = 30;

// A scan of a pattern known to be valid.
std::unique_ptr<MatchScan> scanOf(const QString& pattern, const QString& text) {
    RegularExpression re;
    if (!re.setPattern(pattern))
        return nullptr;
    return std::make_unique<MatchScan>(re, text);
}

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
    // Removes the lines whose headings start within [from, to] (0-based
    // offsets in the text); returns how many went.
    int removeBetween(int from, int to) {
        int first = 0;
        while (first < headings_.count() && headings_.firstIndex(first) < from)
            ++first;
        int last = first;
        while (last < headings_.count() && headings_.firstIndex(last) <= to)
            ++last;
        if (last == first)
            return 0;
        beginRemoveRows({}, first, last - 1);
        for (int row = last - 1; row >= first; --row)
            headings_.removeAt(row);
        endRemoveRows();
        return last - first;
    }
    int position(int row) const { return headings_.firstIndex(row) + 1; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : headings_.count();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= headings_.count())
            return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return matchOnOneLine(headings_.value(index.row()));
        return {};
    }

private:
    MatchList headings_;
};

QList<ContentsDialog::Pattern> ContentsDialog::builtInPatterns() {
    // The first finds, at the start of a line and after any indentation of
    // ASCII or ideographic blanks: 第 + a number in Chinese numerals (〇 ○ 零
    // 两 廿 and digit-by-digit forms included), ASCII or full-width digits +
    // 回/章/节/集/卷/部/篇, blanks allowed between them (第五十六  回), then a
    // blank, comma, colon or full stop, the line's end, or a short title with
    // no sentence punctuation; and 楔子, 序章 and 尾声 lines. A body sentence
    // that begins with 第 (第一件，… 第三日，… 第四回中既将…，…) has neither.
    // The second wants a blank or comma after 回/章/节/集; the third takes any
    // line with 第 and then 章 in it.
    const QString numeral = QStringLiteral("[〇○零一二两三四五六七八九十百千万廿0-9０-９]+");
    return {
        {QStringLiteral("第N回/章/节/卷"),
         QStringLiteral(
             "(?m)^[ \\t　]*\\K(?:第[ 　]*%1(?:[ 　]+%1)*[ 　]*"
             "[回章节節集卷部篇](?:[ 　,，:：.．。、].*|$|[^，。！？；：、,.!?;:\\n]{1,30}$)"
             "|(?:楔子|序章|尾声|尾聲)(?:[ 　,，:：.．。、].*|$))")
             .arg(numeral)},
        {QStringLiteral("第N章/节/集/回 + 空格"),
         QStringLiteral("第[〇一二三四五六七八九十百千]+章[, ].*\\n|第[0123456789]+章[, ].*\\n|"
                        "第[〇一二三四五六七八九十百千]+节[, ].*\\n|第[0123456789]+节[, ].*\\n|"
                        "第[〇一二三四五六七八九十百千]+集[, ].*\\n|第[0123456789]+集[, ].*\\n|"
                        "第[〇一二三四五六七八九十百千]+回[, ].*\\n|第[0123456789]+回[, ].*\\n|"
                        "正文[ ].*[0123456789]+[, ].*\\n")},
        {QStringLiteral("第…章（行中任意处）"), QStringLiteral("第.*章.*")},
    };
}

ContentsDialog::ContentsDialog(ReadingView& view, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), view_(view) {
    setObjectName(QStringLiteral("getMenu"));
    setWindowTitle(QStringLiteral("提取目录"));
    setSizeGripEnabled(true);
    setMinimumSize(328, 349);
    resize(440, 520);

    auto* keyGroup = new QGroupBox(QStringLiteral("关键字"), this);
    keyGroup->setObjectName(QStringLiteral("keyGroup"));
    patternChoice = new QComboBox(keyGroup);
    patternChoice->setObjectName(QStringLiteral("patternChoice"));
    const QList<Pattern> patterns = builtInPatterns();
    for (const Pattern& pattern : patterns)
        patternChoice->addItem(pattern.name);
    patternChoice->addItem(QStringLiteral("自定义"));
    patternChoice->setItemData(0,
                               QStringLiteral("行首（可有空格缩进）的章回标题：第001回、第１章、"
                                              "第一二零回、第五十六  回等写法，回、章、节、集、"
                                              "卷、部、篇，以及楔子、序章、尾声"),
                               Qt::ToolTipRole);
    patternChoice->setItemData(1, QStringLiteral("“第”、数字、章节集回，后接空格或逗号的行"),
                               Qt::ToolTipRole);
    patternChoice->setItemData(2, QStringLiteral("含有“第”而后有“章”的任何一行"), Qt::ToolTipRole);
    patternChoice->setItemData(patterns.size(), QStringLiteral("下面框中自己写的关键字"),
                               Qt::ToolTipRole);
    patternChoice->setToolTip(QStringLiteral("打开时已选出最像本书章节的一项"));
    // A plain line: a pattern typed here is run as typed, never completed
    // to one offered before.
    patternEdit = new QLineEdit(keyGroup);
    patternEdit->setObjectName(QStringLiteral("SearchText"));
    patternEdit->setToolTip(QStringLiteral("关键字支持正则表达式，详见帮助文档"));
    patternEdit->setText(patterns.first().expression);
    patternEdit->setCursorPosition(0);
    listButton = new QPushButton(QStringLiteral("列取目录"), keyGroup);
    listButton->setObjectName(QStringLiteral("search"));
    auto* keyColumn = new QVBoxLayout(keyGroup);
    keyColumn->addWidget(patternChoice);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(patternEdit, 1);
    keyRow->addWidget(listButton);
    keyColumn->addLayout(keyRow);

    model_ = new HeadingModel(this);
    headingList = new QListView(this);
    headingList->setObjectName(QStringLiteral("showMenu"));
    headingList->setModel(model_);
    headingList->setUniformItemSizes(true);
    headingList->setSelectionMode(QAbstractItemView::SingleSelection);
    headingList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A long title scrolls sideways rather than losing its end.
    headingList->setTextElideMode(Qt::ElideNone);
    headingList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("countLabel"));
    goOnClickBox = new QCheckBox(QStringLiteral("单击时转到章节处"), this);
    goOnClickBox->setObjectName(QStringLiteral("clickandgo"));
    deleteButton = new QPushButton(QStringLiteral("删除选中项"), this);
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    deleteButton->setEnabled(false);
    addButton = new QPushButton(QStringLiteral("添加"), this);
    addButton->setObjectName(QStringLiteral("addButton"));
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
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
    connect(patternChoice, &QComboBox::activated, this, &ContentsDialog::choosePattern);
    connect(patternEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        ownPattern_ = text;
        const QSignalBlocker quiet(patternChoice);
        patternChoice->setCurrentIndex(patternChoice->count() - 1);
    });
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

    // Try the built-in patterns, a slice at a time, from the first.
    trying_ = 0;
    scan_ = scanOf(patterns.first().expression, view_.text());
    model_->reset(view_.text());
    showCount();
    sliceTimer_.start();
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
    if (!re.setPattern(patternEdit->text())) {
        MessageBox::error(this, re.errorText());
        return;
    }
    sliceTimer_.stop();
    scan_ = std::make_unique<MatchScan>(re, view_.text());
    trying_ = -1;
    tried_.clear();
    taken_ = 0;
    skipped_ = 0;
    cancelled_ = false;
    model_->reset(view_.text());
    updateDeleteButton();
    listSlice();
}

void ContentsDialog::choosePattern(int index) {
    const QList<Pattern> patterns = builtInPatterns();
    if (index < patterns.size())
        patternEdit->setText(patterns.at(index).expression);
    else
        patternEdit->setText(ownPattern_);
    patternEdit->setCursorPosition(0);
    if (!patternEdit->text().isEmpty())
        searchClick();
}

void ContentsDialog::listSlice() {
    if (!scan_)
        return;
    const bool done = scan_->run(SliceMs);
    if (trying_ >= 0) {
        // Nothing is listed until every built-in pattern has been tried.
        if (done) {
            tried_.push_back(std::move(scan_->matches()));
            const QList<Pattern> patterns = builtInPatterns();
            if (++trying_ < patterns.size()) {
                scan_ = scanOf(patterns.at(trying_).expression, view_.text());
            } else {
                scan_.reset();
                trying_ = -1;
                int best = 0;
                double bestScore = 0;
                for (int i = 0; i < int(tried_.size()); ++i) {
                    const double score =
                        HeadingSequence::score(tried_.at(i), int(view_.text().size()));
                    if (i == 0 || score > bestScore) {
                        best = i;
                        bestScore = score;
                    }
                }
                patternChoice->setCurrentIndex(best);
                patternEdit->setText(patterns.at(best).expression);
                patternEdit->setCursorPosition(0);
                model_->appendFrom(tried_.at(best), 0);
                const MatchList found = tried_.at(best);
                tried_.clear();
                finishListing(found);
                return;
            }
        }
        sliceTimer_.start();
        showCount();
        return;
    }
    model_->appendFrom(scan_->matches(), taken_);
    taken_ = scan_->matches().count();
    if (done) {
        const MatchList found = scan_->matches();
        scan_.reset();
        finishListing(found);
        return;
    }
    sliceTimer_.start();
    showCount();
}

void ContentsDialog::finishListing(const MatchList& found) {
    // A list of contents at the head repeats the body's headings: the body's
    // are the ones to go to.
    const HeadingSequence::Range contents = HeadingSequence::leadingContents(found);
    if (!contents.isEmpty()) {
        skipped_ = model_->removeBetween(found.firstIndex(contents.first),
                                         found.firstIndex(contents.first + contents.count - 1));
        updateDeleteButton();
    }
    showCount();
}

void ContentsDialog::cancelListing() {
    if (!scan_)
        return;
    sliceTimer_.stop();
    scan_.reset();
    trying_ = -1;
    tried_.clear();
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
    if (trying_ >= 0)
        countLabel->setText(QStringLiteral("正在查找章节（Esc停止）"));
    else if (scan_)
        countLabel->setText(QStringLiteral("正在查找：%1处（Esc停止）").arg(n));
    else if (cancelled_)
        countLabel->setText(QStringLiteral("已停止：%1处").arg(n));
    else if (skipped_ > 0)
        countLabel->setText(QStringLiteral("共找到%1处（略去书前目录%2处）").arg(n).arg(skipped_));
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
