/*
 * Builds and lays out the find bar's controls in one row, at a fixed height, and starts hidden.
 * The controls have no behaviour here; other code reaches them through the public pointers and
 * connects to them.
 */
#include "navigation/FindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

FindBar::FindBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FindBar"));
    // A fixed height, so the bar keeps 35 pixels however the window is resized.
    setFixedHeight(35);

    closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setText(QStringLiteral("X"));
    closeButton->setToolTip(QStringLiteral("关闭查找栏"));
    closeButton->setAutoRaise(true);
    // No focus: clicking the button leaves the keyboard focus where it was, such as in the text
    // box, as with the other buttons and the box below.
    closeButton->setFocusPolicy(Qt::NoFocus);

    caption = new QLabel(QStringLiteral("搜索："), this);
    caption->setObjectName(QStringLiteral("findpos"));

    textBox = new QLineEdit(this);
    textBox->setObjectName(QStringLiteral("findtext"));
    caption->setBuddy(textBox);

    nextButton = new QPushButton(QStringLiteral("下一个"), this);
    nextButton->setObjectName(QStringLiteral("findnext"));
    nextButton->setToolTip(QStringLiteral("查找下一个"));
    nextButton->setFocusPolicy(Qt::NoFocus);
    previousButton = new QPushButton(QStringLiteral("上一个"), this);
    previousButton->setObjectName(QStringLiteral("findpre"));
    previousButton->setToolTip(QStringLiteral("查找上一个"));
    previousButton->setFocusPolicy(Qt::NoFocus);

    fromStartBox = new QCheckBox(QStringLiteral("从文章开头处搜索"), this);
    fromStartBox->setObjectName(QStringLiteral("athead"));
    fromStartBox->setFocusPolicy(Qt::NoFocus);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    row->addWidget(closeButton);
    row->addWidget(caption);
    // Stretch factor 1: the text box takes all the width that the other controls leave.
    row->addWidget(textBox, 1);
    row->addWidget(nextButton);
    row->addWidget(previousButton);
    row->addWidget(fromStartBox);
    hide();
}
