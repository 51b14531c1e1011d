/*
 * A tool window that lists a book's free marks, one line each, with a status line under the list
 * that counts them and, once a line is clicked, gives that mark's position. `setMarks` fills the
 * list and keeps the positions row by row. The window never deletes or jumps itself: a double
 * click emits `gotoMark` with the row, and the context menu's two actions confirm with a question
 * box, then emit `deleteMark` with the selected row or `deleteAllMarks`. The owner is expected to
 * answer those signals by calling `setMarks` again with the new lines.
 */
#include "navigation/MarkForm.h"

#include "platform/MessageBox.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Kept in each action's data, so that the one handler `N1Click` can tell which action was
// triggered.
constexpr int kTagDeleteOne = 1;
constexpr int kTagDeleteAll = 2;
// Least part of the window, in pixels, that has to stay on screen when it is
// placed left of the main window.
constexpr int kMinVisible = 50;

} // namespace

// A tool window whose frame shows only a title and a close button.
TMarkF::TMarkF(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("MarkF"));
    setWindowTitle(QStringLiteral("标记"));

    MarkLists = new QListWidget(this);
    MarkLists->setObjectName(QStringLiteral("MarkLists"));
    MarkLists->setSelectionMode(QAbstractItemView::SingleSelection);
    MarkLists->setContextMenuPolicy(Qt::CustomContextMenu);

    status = new QLabel(this);
    status->setObjectName(QStringLiteral("status"));
    status->setFrameShape(QFrame::Panel);
    status->setFrameShadow(QFrame::Sunken);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MarkLists, 1);
    layout->addWidget(status);

    bsSkinPopupMenu1 = new QMenu(this);
    bsSkinPopupMenu1->setObjectName(QStringLiteral("bsSkinPopupMenu1"));
    N1 = bsSkinPopupMenu1->addAction(QStringLiteral("删除记录"));
    N1->setObjectName(QStringLiteral("N1"));
    N1->setData(kTagDeleteOne);
    N2 = bsSkinPopupMenu1->addAction(QStringLiteral("删除全部记录"));
    N2->setObjectName(QStringLiteral("N2"));
    N2->setData(kTagDeleteAll);

    // The click's model index is ignored; the handler reads the current selection instead.
    connect(MarkLists, &QListWidget::clicked, this, [this] { MarkListsClick(); });
    connect(MarkLists, &QListWidget::doubleClicked, this, &TMarkF::MarkListsDblClick);
    connect(MarkLists, &QWidget::customContextMenuRequested, this, &TMarkF::MarkListsContextPopup);
    // Also when the menu is opened some other way than through the list.
    connect(bsSkinPopupMenu1, &QMenu::aboutToShow, this,
            [this] { N1->setEnabled(selectedIndex() >= 0); });
    // Both actions share one handler, which reads the tag from the action passed in.
    connect(N1, &QAction::triggered, this, [this] { N1Click(N1); });
    connect(N2, &QAction::triggered, this, [this] { N1Click(N2); });

    resize(115, 429);
}

// `positions` is expected to match `lines` row by row; a shorter list only blanks the position in
// the status line.
void TMarkF::setMarks(const QStringList& lines, const QList<int>& positions) {
    MarkLists->clear();
    MarkLists->addItems(lines);
    positions_ = positions;
    // The count line belongs to the lines shown, also when they change while
    // the window is open.
    showCount();
}

int TMarkF::count() const {
    return MarkLists->count();
}

// Puts the window's right edge on the main frame's left edge, at the same top and height. When the
// main frame's left edge is under kMinVisible, the window moves to x 0 and overlaps it: a frame at
// x 30 with width 115 gives left -85, and -85 + 115 = 30 < 50, so left becomes 0.
QRect TMarkF::placement(const QRect& mainFrame, int width) {
    int left = mainFrame.left() - width;
    if (left + width < kMinVisible)
        left = 0;
    return QRect(left, mainFrame.top(), width, mainFrame.height());
}

void TMarkF::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    showCount();
}

// The list allows one selection at most, so the first selected item is the only one; -1 when
// nothing is selected.
int TMarkF::selectedIndex() const {
    const QList<QListWidgetItem*> selected = MarkLists->selectedItems();
    return selected.isEmpty() ? -1 : MarkLists->row(selected.first());
}

void TMarkF::showCount() {
    status->setText(QStringLiteral("共标记%1个").arg(count()));
}

void TMarkF::MarkListsClick() {
    const int index = selectedIndex();
    if (index < 0)
        return;
    const QString position =
        index < positions_.size() ? QString::number(positions_.at(index)) : QString();
    // Replaces the plain count from `showCount` until the next `showCount`.
    status->setText(QStringLiteral("共标记%1个    此标记位置:%2").arg(count()).arg(position));
}

void TMarkF::MarkListsDblClick(const QModelIndex& index) {
    if (index.isValid())
        emit gotoMark(index.row());
}

// `pos` comes in viewport coordinates; the menu pops up at the matching global point.
void TMarkF::MarkListsContextPopup(const QPoint& pos) {
    N1->setEnabled(selectedIndex() >= 0);
    N2->setEnabled(true);
    bsSkinPopupMenu1->popup(MarkLists->viewport()->mapToGlobal(pos));
}

// The selection is read only after the question is answered, and a deletion of one mark with
// nothing selected emits nothing.
void TMarkF::N1Click(QAction* sender) {
    const int tag = sender->data().toInt();
    if (tag == kTagDeleteOne) {
        if (MessageBox::question(this, QStringLiteral("你确定要删除选定的记录吗？"))) {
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
