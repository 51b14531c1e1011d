#include "navigation/MarksWindow.h"

#include "platform/MessageBox.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

constexpr int kTagDeleteOne = 1;
constexpr int kTagDeleteAll = 2;
// Least part of the window, in pixels, that has to stay on screen when it is
// placed left of the main window.
constexpr int kMinVisible = 50;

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
    // The count line with a mark's position is wider than the window: it is
    // cut off rather than widening the window over the main window.
    countLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(markList, 1);
    layout->addWidget(countLabel);

    contextMenu = new QMenu(this);
    contextMenu->setObjectName(QStringLiteral("bsSkinPopupMenu1"));
    deleteMarkAction = contextMenu->addAction(QStringLiteral("删除记录"));
    deleteMarkAction->setObjectName(QStringLiteral("N1"));
    deleteMarkAction->setData(kTagDeleteOne);
    deleteAllMarksAction = contextMenu->addAction(QStringLiteral("删除全部记录"));
    deleteAllMarksAction->setObjectName(QStringLiteral("N2"));
    deleteAllMarksAction->setData(kTagDeleteAll);

    connect(markList, &QListWidget::clicked, this, [this] { showSelectedPosition(); });
    connect(markList, &QListWidget::doubleClicked, this, &MarksWindow::goToChosenMark);
    connect(markList, &QWidget::customContextMenuRequested, this, &MarksWindow::popUpContextMenu);
    // Also when the menu is opened some other way than through the list.
    connect(contextMenu, &QMenu::aboutToShow, this,
            [this] { deleteMarkAction->setEnabled(selectedIndex() >= 0); });
    connect(deleteMarkAction, &QAction::triggered, this,
            [this] { deleteOnRequest(deleteMarkAction); });
    connect(deleteAllMarksAction, &QAction::triggered, this,
            [this] { deleteOnRequest(deleteAllMarksAction); });

    resize(115, 429);
}

void MarksWindow::setMarks(const QStringList& lines, const QList<int>& positions) {
    markList->clear();
    markList->addItems(lines);
    positions_ = positions;
    // The count line belongs to the lines shown, also when they change while
    // the window is open.
    showCount();
}

int MarksWindow::count() const {
    return markList->count();
}

QRect MarksWindow::placement(const QRect& mainFrame, int width) {
    int left = mainFrame.left() - width;
    if (left + width < kMinVisible)
        left = 0;
    return QRect(left, mainFrame.top(), width, mainFrame.height());
}

void MarksWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    showCount();
}

int MarksWindow::selectedIndex() const {
    const QList<QListWidgetItem*> selected = markList->selectedItems();
    return selected.isEmpty() ? -1 : markList->row(selected.first());
}

void MarksWindow::showCount() {
    countLabel->setText(QStringLiteral("共标记%1个").arg(count()));
}

void MarksWindow::showSelectedPosition() {
    const int index = selectedIndex();
    if (index < 0)
        return;
    const QString position =
        index < positions_.size() ? QString::number(positions_.at(index)) : QString();
    countLabel->setText(QStringLiteral("共标记%1个    此标记位置:%2").arg(count()).arg(position));
}

void MarksWindow::goToChosenMark(const QModelIndex& index) {
    if (index.isValid())
        emit gotoMark(index.row());
}

void MarksWindow::popUpContextMenu(const QPoint& pos) {
    deleteMarkAction->setEnabled(selectedIndex() >= 0);
    deleteAllMarksAction->setEnabled(true);
    contextMenu->popup(markList->viewport()->mapToGlobal(pos));
}

void MarksWindow::deleteOnRequest(QAction* sender) {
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
