#include "navigation/FindController.h"

#include "navigation/FindBar.h"
#include "platform/MessageBox.h"
#include "storage/ReadingState.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QThreadPool>
#include <QToolButton>
#include <memory>
#include <new>
#include <utility>

namespace {

// How long the worker searches before it looks whether it was told to stop.
constexpr int kSliceMs = 50;

// On a worker: every match of `re` over `text`, reported as the promise's
// one result; none when the search was cancelled or the matches did not fit
// in memory.
void findAll(QPromise<MatchList>& promise, const RegularExpression& re, const QString& text) {
    promise.start();
    try {
        MatchScan scan(re, text);
        bool done = false;
        while (!done && !promise.isCanceled())
            done = scan.run(kSliceMs);
        if (done)
            promise.addResult(std::move(scan.matches()));
    } catch (const std::bad_alloc&) {
        // No result: the controller says so.
    }
    promise.finish();
}

} // namespace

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
    connect(bar_.textBox, &QLineEdit::textChanged, this, &FindController::forgetMatches);
}

FindController::~FindController() {
    if (search_)
        search_->cancel();
}

QString FindController::outOfMemoryText() {
    return QStringLiteral("搜索结果太多，内存不足，请换一个更具体的搜索内容。");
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

void FindController::startSearch(bool forward) {
    RegularExpression re;
    if (!re.setPattern(bar_.textBox->text())) {
        MessageBox::error(&window_, re.errorText());
        return;
    }
    waitingSteps_ = {forward};
    emit statusChanged(QStringLiteral("正在搜索..."));
    // Held by the worker's task alone once it runs; the watcher follows it
    // through the future.
    auto promise = std::make_shared<QPromise<MatchList>>();
    search_ = new QFutureWatcher<MatchList>(this);
    connect(search_, &QFutureWatcherBase::finished, this,
            [this, search = search_, serial = serial_] { searchEnded(search, serial); });
    search_->setFuture(promise->future());
    QThreadPool::globalInstance()->start(
        [promise, re, text = view_.text()] { findAll(*promise, re, text); });
}

void FindController::searchEnded(QFutureWatcher<MatchList>* search, quint64 serial) {
    search->deleteLater();
    // A search dropped before it ended is nobody's: its matches are of
    // another book or another search text.
    if (search != search_ || serial != serial_)
        return;
    search_ = nullptr;
    const QList<bool> steps = std::exchange(waitingSteps_, {});
    const QFuture<MatchList> future = search->future();
    if (future.resultCount() == 0) {
        emit statusChanged(outOfMemoryText());
        return;
    }
    finder_.setMatches(future.result());
    emit statusChanged(QStringLiteral("共搜索到%1处").arg(finder_.count()));
    // A box shown by a step lets other events in: a book opened meanwhile
    // ends the steps.
    for (const bool forward : steps) {
        if (serial != serial_ || !step(forward))
            break;
    }
}

void FindController::findStep(bool forward) {
    // A search runs over the whole text.
    if (!view_.isComplete()) {
        view_.whenComplete(this, [this, forward] { findStep(forward); });
        return;
    }
    // One search at a time: the step follows once its matches are in.
    if (search_) {
        waitingSteps_.append(forward);
        return;
    }
    if (finder_.needsSearch()) {
        startSearch(forward);
        return;
    }
    step(forward);
}

bool FindController::step(bool forward) {
    const bool fromStart = bar_.fromStartBox->isChecked();
    if (fromStart)
        bar_.fromStartBox->setChecked(false);
    const TextFinder::Step step = finder_.findStep(forward, view_.position(), fromStart);
    if (step.notFound) {
        MessageBox::information(&window_, QStringLiteral("没有找到搜索的内容！"));
        return false;
    }
    if (step.newPos > 0)
        view_.setPosition(step.newPos);
    if (!step.status.isEmpty())
        emit statusChanged(matchOnOneLine(step.status).trimmed());
    return true;
}

void FindController::forgetMatches() {
    ++serial_;
    finder_.reset();
    if (!search_)
        return;
    // The worker stops at its next slice; what it found is never looked at.
    search_->cancel();
    search_->disconnect(this);
    search_->deleteLater();
    search_ = nullptr;
    waitingSteps_.clear();
    // "正在搜索..." would stay with nothing searching.
    emit statusChanged(QString());
}

void FindController::bookOpened() {
    forgetMatches();
    updateCommand();
}

void FindController::bookClosed() {
    forgetMatches();
    updateCommand();
}

void FindController::updateCommand() {
    findAction_.setEnabled(state_.bookOpen());
    findAction_.setChecked(!bar_.isHidden());
}
