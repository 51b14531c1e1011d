#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The find bar along the bottom of the main window, 35 pixels high and hidden
// until asked for. It only builds and lays out its controls; the find
// controller gives them their meaning.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget* parent = nullptr);

    QToolButton* closeButton = nullptr;
    QLabel* caption = nullptr;
    QLineEdit* textBox = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* previousButton = nullptr;
    QCheckBox* fromStartBox = nullptr;
};
