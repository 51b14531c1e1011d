/*
 * Builds the catalogue window "书籍管理" from top to bottom: the genre combo box, the book list, a row
 * of four buttons and a status bar with the count; the add menu pops up on its own. Each control
 * is left as a public pointer, named with its design name, for the controller to fill and connect.
 */
#include "library/CatalogueWindow.h"

#include "library/Catalogue.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

QPushButton* namedButton(QWidget* parent, const char* name, const QString& caption,
                         const QString& hint) {
    // Auto-default is off so Enter in the window presses no button, and the minimum width of 0
    // lets the four buttons shrink down to the window's 172-pixel minimum.
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    b->setMinimumWidth(0);
    return b;
}

} // namespace

CatalogueWindow::CatalogueWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FileManager"));
    setWindowTitle(QStringLiteral("书籍管理"));
    resize(208, 431);
    setMinimumSize(172, 100);

    bookTypeList = new QComboBox(this);
    bookTypeList->setObjectName(QStringLiteral("BookTypeList"));
    bookTypeList->addItems(Catalogue::filterItems());
    // All nine filter items, from "all" through genres 1 to 7 to the "other" item 8, show without
    // scrolling.
    bookTypeList->setMaxVisibleItems(9);

    bookList = new QListWidget(this);
    bookList->setObjectName(QStringLiteral("BookList"));
    // With single selection, `selectedLine` can take the first selected item as the only one.
    bookList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every line is one row of text in a single font, so uniform sizes spare the view from
    // measuring each line.
    bookList->setUniformItemSizes(true);
    // The columns are filled with blanks, so they line up only where every
    // Latin letter takes one column and every CJK character exactly two: a
    // true fixed-pitch font. The reader's stand-in for 新宋体 draws Latin
    // letters proportionally, so the mono CJK family comes first.
    QFont listFont;
    listFont.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("新宋体")});
    listFont.setStyleHint(QFont::TypeWriter);
    listFont.setFixedPitch(true);
    // The font is sized in pixels, 12, to match the form font the catalogue records use.
    listFont.setPixelSize(12);
    bookList->setFont(listFont);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    addButton = namedButton(panel, "BtnAddBook", QStringLiteral("添加"),
                            QStringLiteral("添加一个文件或者目录"));
    modifyButton =
        namedButton(panel, "BtnModifyBook", QStringLiteral("修改"), QStringLiteral("修改选中项"));
    // Modify and delete stay off until the controller sees a book chosen.
    modifyButton->setEnabled(false);
    deleteButton =
        namedButton(panel, "BtnDeleteBook", QStringLiteral("删除"), QStringLiteral("删除选中项"));
    deleteButton->setEnabled(false);
    refreshButton =
        namedButton(panel, "BtnRefresh", QStringLiteral("刷新"), QStringLiteral("刷新列表"));
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(2);
    for (QPushButton* b : {addButton, modifyButton, deleteButton, refreshButton})
        buttons->addWidget(b);

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar"));
    statusBar->setSizeGripEnabled(false);
    countLabel = new QLabel(statusBar);
    countLabel->setObjectName(QStringLiteral("StatusPanel1"));
    // A stretch of 1 lets the count label take the whole width of the status bar.
    statusBar->addWidget(countLabel, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bookTypeList);
    // The list takes all extra height as the window grows.
    column->addWidget(bookList, 1);
    column->addWidget(panel);
    column->addWidget(statusBar);

    // The menu is outside the layout; it is parented to the window so it is deleted with it.
    addMenu = new QMenu(this);
    addMenu->setObjectName(QStringLiteral("AddMenu"));
    // Without this, the add-folder action's hint would not show inside the menu.
    addMenu->setToolTipsVisible(true);
    addFileAction = addMenu->addAction(QStringLiteral("添加一个文件(&F)..."));
    addFileAction->setObjectName(QStringLiteral("F1"));
    addFolderAction = addMenu->addAction(QStringLiteral("添加一个目录(&M)..."));
    addFolderAction->setObjectName(QStringLiteral("M1"));
    addFolderAction->setToolTip(QStringLiteral("选择一个目录进行添加，可以设置为监视目录。"));
    // Its text and enabled state are set by the controller each time the menu is about to show.
    stopWatchingAction = addMenu->addAction(QStringLiteral("不再监视"));
    stopWatchingAction->setObjectName(QStringLiteral("StopWatching"));
}

int CatalogueWindow::selectedLine() const {
    const QList<QListWidgetItem*> selected = bookList->selectedItems();
    // Row 0 is the header, so a selected header returns 0 rather than a book's line.
    return selected.isEmpty() ? -1 : bookList->row(selected.first());
}
