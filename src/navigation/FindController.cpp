#include "navigation/FindController.h"

#include "navigation/FindBar.h"
#include "platform/MessageBox.h"
#include "storage/ReadingState.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

FindController::FindController(ReadingState& state, ReadingView& view, QWidget& window,
                               FindBar& bar, QAction& findAction, QObject* parent)
    : QObject(parent), state_(state), view_(view), window_(window), bar_(bar),
      findAction_(findAction) {
    findAction_.setCheckable(true);
    findAction_.setEnabled(false);
    connect(bar_.closeButton, &QToolButton::clicked, this, &FindController::hideFindBar);
    connect(bar_.nextButton, &QPushButton::clicked, this, &FindController::findNext);
    connect(bar_.previousButton, &QPushButton::clicked, this, &FindController::findPrevious);
    connect(bar_.textBox, &QLineEdit::returnPressed, this, &FindController::findNext);
    connect(bar_.textBox, &QLineEdit::textChanged, this, [this] { finder_.reset(); });
}

void FindController::toggleFindBar() {
    if (!bar_.isHidden()) {
        hideFindBar();
        return;
    }
    bar_.show();
    bar_.textBox->setFocus();
    bar_.textBox->selectAll();
    updateCommand();
}

void FindController::hideFindBar() {
    const bool hadFocus = bar_.isAncestorOf(QApplication::focusWidget());
    bar_.hide();
    // The keys go back to the page.
    if (hadFocus)
        view_.setFocus();
    updateCommand();
}

bool FindController::search() {
    RegularExpression re;
    if (!re.setPattern(bar_.textBox->text())) {
        MessageBox::error(&window_, re.errorText());
        return false;
    }
    MatchScan scan(re, view_.text());
    if (!scan.run(100)) {
        emit statusChanged(QStringLiteral("正在搜索..."));
        // Painting and timers go on; input waits until the search is done.
        while (!scan.run(50))
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    finder_.setMatches(std::move(scan.matches()));
    emit statusChanged(QStringLiteral("共搜索到%1处").arg(finder_.count()));
    return true;
}

void FindController::findStep(bool forward) {
    // A search runs over the whole text.
    if (!view_.isComplete()) {
        view_.whenComplete(this, [this, forward] { findStep(forward); });
        return;
    }
    if (finder_.needsSearch() && !search())
        return;
    const bool fromStart = bar_.fromStartBox->isChecked();
    if (fromStart)
        bar_.fromStartBox->setChecked(false);
    const TextFinder::Step step = finder_.findStep(forward, view_.position(), fromStart);
    if (step.notFound) {
        MessageBox::information(&window_, QStringLiteral("没有找到搜索的内容！"));
        return;
    }
    if (step.newPos > 0)
        view_.setPosition(step.newPos);
    if (!step.status.isEmpty())
        emit statusChanged(matchOnOneLine(step.status).trimmed());
}

void FindController::bookOpened() {
    finder_.reset();
    updateCommand();
}

void FindController::bookClosed() {
    finder_.reset();
    updateCommand();
}

void FindController::updateCommand() {
    findAction_.setEnabled(state_.bookOpen());
    findAction_.setChecked(!bar_.isHidden());
}
