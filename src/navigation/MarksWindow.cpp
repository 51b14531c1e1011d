/*
 * Shows the open book's free marks as a list of lines, with a count line below and a context menu
 * for deleting them. setMarks replaces the lines together with positions_, whose entry i is the
 * position of row i, then refreshes the count line and the width. A click shows the clicked mark's
 * position on the count line and emits gotoMark with its row. Both menu actions go through
 * deleteOnRequest, which asks first and then emits deleteMark or deleteAllMarks; the window only
 * emits these signals and deletes nothing itself.
 */
#include "navigation/MarksWindow.h"

#include "platform/MessageBox.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Each action carries its tag as data, so deleteOnRequest can tell which one fired; any other tag
// only refreshes the count.
constexpr int kTagDeleteOne = 1;
constexpr int kTagDeleteAll = 2;
// The window's least width, and the most of the screen it takes.
constexpr int kMinWidth = 115;
// Divisor of the available screen width: the window is capped at a third of it, though never below
// kMinWidth.
constexpr int kMostOfScreen = 3;

QString countText(int count) {
    return QStringLiteral("共标记%1个").arg(count);
}

QString positionText(int count, int position) {
    return countText(count) + QStringLiteral("    此标记位置:%1").arg(position);
}

} // namespace

MarksWindow::MarksWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("MarkF"));
    setWindowTitle(QStringLiteral("标记"));

    markList = new QListWidget(this);
    markList->setObjectName(QStringLiteral("MarkLists"));
    markList->setSelectionMode(QAbstractItemView::SingleSelection);
    markList->setContextMenuPolicy(Qt::CustomContextMenu);

    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("status"));
    countLabel->setFrameShape(QFrame::Panel);
    countLabel->setFrameShadow(QFrame::Sunken);
    // The window is sized to the count line with the largest position
    // (fitWidth); the line itself never widens it.
    countLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(markList, 1);
    layout->addWidget(countLabel);

    contextMenu = new QMenu(this);
    contextMenu->setObjectName(QStringLiteral("contextMenu"));
    deleteMarkAction = contextMenu->addAction(QStringLiteral("删除记录"));
    deleteMarkAction->setObjectName(QStringLiteral("deleteMarkAction"));
    deleteMarkAction->setData(kTagDeleteOne);
    deleteAllMarksAction = contextMenu->addAction(QStringLiteral("删除全部记录"));
    deleteAllMarksAction->setObjectName(QStringLiteral("deleteAllMarksAction"));
    deleteAllMarksAction->setData(kTagDeleteAll);

    // One click shows the mark's position and goes there.
    connect(markList, &QListWidget::clicked, this, [this](const QModelIndex& index) {
        showSelectedPosition();
        goToChosenMark(index);
    });
    connect(markList, &QWidget::customContextMenuRequested, this, &MarksWindow::popUpContextMenu);
    // Also when the menu is opened some other way than through the list.
    connect(contextMenu, &QMenu::aboutToShow, this,
            [this] { deleteMarkAction->setEnabled(selectedIndex() >= 0); });
    connect(deleteMarkAction, &QAction::triggered, this,
            [this] { deleteOnRequest(deleteMarkAction); });
    connect(deleteAllMarksAction, &QAction::triggered, this,
            [this] { deleteOnRequest(deleteAllMarksAction); });

    // It starts at its least width; fitWidth widens it once setMarks gives it lines.
    resize(kMinWidth, 429);
}

void MarksWindow::setMarks(const QStringList& lines, const QList<int>& positions) {
    markList->clear();
    markList->addItems(lines);
    positions_ = positions;
    // The count line belongs to the lines shown, also when they change while
    // the window is open.
    showCount();
    fitWidth();
}

// Example, taking frame 1 and a 16-pixel scroll bar: a widest line of 200 gives 200+12+2+16 = 230,
// and the count line is measured with the farthest position. The larger of the two, and at least
// 115, is used, then capped; on a 600-pixel-wide screen the cap is max(115, 200) = 200.
void MarksWindow::fitWidth() {
    const QFontMetrics lineMetrics(markList->font());
    int widestLine = 0;
    for (int row = 0; row < markList->count(); ++row)
        widestLine = qMax(widestLine, lineMetrics.horizontalAdvance(markList->item(row)->text()));
    // The item's own padding, the frame and a vertical scroll bar.
    const int listWidth = widestLine + 12 + 2 * markList->frameWidth() +
                          style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, markList);
    int farthest = 0;
    for (int position : positions_)
        farthest = qMax(farthest, position);
    const int labelWidth =
        countLabel->fontMetrics().horizontalAdvance(positionText(count(), farthest)) + 8 +
        2 * countLabel->frameWidth();
    int width = qMax(kMinWidth, qMax(listWidth, labelWidth));
    if (const QScreen* screen = this->screen())
        width = qMin(width, qMax(kMinWidth, screen->availableGeometry().width() / kMostOfScreen));
    // An unchanged width leaves the geometry alone, so a shown window does not move.
    if (width == this->width())
        return;
    if (isVisible()) {
        // Docked left of the main window: the right edge stays.
        const QRect now = geometry();
        // Example: right edge at 300 and a new width of 250 give left = 301 - 250 = 51, so the
        // right edge stays at 300.
        setGeometry(now.right() + 1 - width, now.top(), width, now.height());
    } else {
        resize(width, height());
    }
}

int MarksWindow::count() const {
    return markList->count();
}

// Example: a main window at left 100 and a width of 230 give max(-130, screen left 0) = 0, so the
// window is clipped at the screen's edge and keeps its width.
QRect MarksWindow::placement(const QRect& mainFrame, int width, const QRect& screen) {
    const int left = std::max(mainFrame.left() - width, screen.left());
    const int top = std::max(mainFrame.top(), screen.top());
    // Rows left on the screen below top, so the window never runs past the screen's bottom.
    const int height = std::min(mainFrame.height(), screen.bottom() + 1 - top);
    return QRect(left, top, width, height);
}

// Each showing starts with the plain count, dropping any position shown while the window was last
// open.
void MarksWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    showCount();
}

int MarksWindow::selectedIndex() const {
    const QList<QListWidgetItem*> selected = markList->selectedItems();
    return selected.isEmpty() ? -1 : markList->row(selected.first());
}

void MarksWindow::showCount() {
    countLabel->setText(countText(count()));
}

void MarksWindow::showSelectedPosition() {
    const int index = selectedIndex();
    if (index < 0)
        return;
    // A row with no matching entry in positions_ (more lines than positions) shows the plain count
    // instead.
    countLabel->setText(index < positions_.size() ? positionText(count(), positions_.at(index))
                                                  : countText(count()));
}

void MarksWindow::goToChosenMark(const QModelIndex& index) {
    if (index.isValid())
        emit gotoMark(index.row());
}

// pos is relative to the list's viewport, so it is mapped from the viewport to global coordinates.
void MarksWindow::popUpContextMenu(const QPoint& pos) {
    deleteMarkAction->setEnabled(selectedIndex() >= 0);
    // Delete-all stays enabled even when the list is empty.
    deleteAllMarksAction->setEnabled(true);
    contextMenu->popup(markList->viewport()->mapToGlobal(pos));
}

void MarksWindow::deleteOnRequest(QAction* sender) {
    const int tag = sender->data().toInt();
    if (tag == kTagDeleteOne) {
        if (MessageBox::question(this, QStringLiteral("你确定要删除选定的记录吗？"))) {
            // The selection is read after the question closes, so the row is the one selected when
            // the user answered.
            const int index = selectedIndex();
            if (index >= 0)
                emit deleteMark(index);
        }
    } else if (tag == kTagDeleteAll) {
        if (MessageBox::question(this, QStringLiteral("你确定要删除全部记录吗？")))
            emit deleteAllMarks();
    }
    // The main window has reloaded the lines by now.
    showCount();
}
