#pragma once

#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QStatusBar;

// The catalogue window "书籍管理": the genre filter, the list of books with
// its header line, the four buttons, the count line and the add menu. It
// only holds the controls; CatalogueController fills and answers them.
class CatalogueWindow : public QWidget {
    Q_OBJECT
public:
    explicit CatalogueWindow(QWidget* parent = nullptr);

    // Controls, by their design names.
    QComboBox* bookTypeList = nullptr; // BookTypeList
    QListWidget* bookList = nullptr;   // BookList; line 0 is the header
    QPushButton* addButton = nullptr;
    QPushButton* modifyButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* refreshButton = nullptr;
    QStatusBar* statusBar = nullptr;
    QLabel* countLabel = nullptr; // StatusPanel1
    QMenu* addMenu = nullptr;
    QAction* addFileAction = nullptr;   // F1
    QAction* addFolderAction = nullptr; // M1
    QAction* stopWatchingAction = nullptr;

    // The selected line, -1 when none.
    int selectedLine() const;
};
