#include "navigation/ProgressController.h"

#include "navigation/StatusLine.h"
#include "platform/MessageBox.h"
#include "storage/ReadingState.h"
#include "view/ReadingView.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QValidator>
#include <QWidget>
#include <memory>

namespace {

// The rotating message that names the chosen file.
constexpr int kFileMessage = 4;

// Keeps the jump box to digits however text gets in, pasted or committed by
// an input method (which sends no key events): the digits of the new text
// stay, the rest is dropped. Text with no digit at all is refused, so that
// the box keeps what it held.
class JumpBoxValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override {
        const QString digits = StatusLine::jumpDigits(input);
        if (digits.isEmpty() && !input.isEmpty())
            return Invalid;
        pos = int(StatusLine::jumpDigits(input.left(pos)).size());
        input = digits;
        return Acceptable;
    }
};

} // namespace

ProgressController::ProgressController(ReadingState& state, ReadingView& view, QWidget& window,
                                       const Widgets& widgets, QObject* parent)
    : QObject(parent), state_(state), view_(view), window_(window), w_(widgets) {
    clock_ = [timer = std::make_shared<QElapsedTimer>()] {
        if (!timer->isValid())
            timer->start();
        return timer->elapsed();
    };

    statusTimer_.setInterval(5000);
    connect(&statusTimer_, &QTimer::timeout, this, &ProgressController::showNextStatusMessage);
    statusTimer_.start();
    clockTimer_.setInterval(1000);
    connect(&clockTimer_, &QTimer::timeout, this, &ProgressController::tickReadingClock);
    clockTimer_.start();

    for (QScrollBar* bar : {w_.progressBar, w_.edgeScrollBar}) {
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, bar](int action) { barAction(bar, action); });
    }
    connect(w_.progressBar, &QAbstractSlider::valueChanged, this,
            &ProgressController::progressBarChanged);
    connect(w_.edgeScrollBar, &QAbstractSlider::valueChanged, this,
            [this] { moveViewFromBar(w_.edgeScrollBar); });
    connect(&view_, &ReadingView::changed, this, &ProgressController::followView);

    designLabelWidth_ = w_.positionLabel->minimumWidth();
    fitPositionLabel();

    w_.status->installEventFilter(this);
    w_.positionLabel->installEventFilter(this);
    w_.jumpBox->setValidator(new JumpBoxValidator(w_.jumpBox));
    w_.jumpBox->installEventFilter(this);
    view_.installEventFilter(this);
}

ProgressController::~ProgressController() {
    setCursorHidden(false);
}

bool ProgressController::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == &view_) {
        if (type == QEvent::MouseMove)
            viewMouseMoved(static_cast<QMouseEvent*>(event)->position().toPoint().x());
        else if (type == QEvent::MouseButtonPress)
            hideJumpBox();
    } else if (watched == w_.status && type == QEvent::MouseButtonRelease) {
        showNextStatusMessage();
    } else if (watched == w_.positionLabel && type == QEvent::MouseButtonRelease) {
        showJumpBox();
    } else if (watched == w_.positionLabel && type == QEvent::FontChange) {
        fitPositionLabel();
    } else if (watched == w_.jumpBox && type == QEvent::KeyPress) {
        return jumpBoxKey(*static_cast<QKeyEvent*>(event));
    }
    return false;
}

void ProgressController::setStatus(const QString& text, bool showNow) {
    noticeHeld_ = false;
    w_.status->setText(text);
    // The file's path is the hint of the file's message only.
    if (pathHintShown_) {
        pathHintShown_ = false;
        w_.status->setToolTip(text);
    }
    if (showNow && w_.status->isVisible())
        w_.status->repaint();
}

// ---------------------------------------------------------------- the bars

void ProgressController::spanBook(int length) {
    // The bars take the view's place before anything can read them as a
    // move: a book decoded in the background may be far into its text.
    for (QScrollBar* bar : {w_.progressBar, w_.edgeScrollBar}) {
        const QSignalBlocker quiet(bar);
        bar->setEnabled(true);
        bar->setRange(1, length);
        bar->setValue(view_.position());
    }
    spanned_ = true;
    progressBarChanged();
}

QString ProgressController::countingText() {
    return QStringLiteral("读取中…");
}

void ProgressController::resetBars() {
    spanned_ = false;
    w_.progressBar->setEnabled(true);
    w_.edgeScrollBar->setEnabled(true);
    w_.progressBar->setRange(1, 2);
    w_.progressBar->setValue(1);
    w_.edgeScrollBar->setRange(1, 2);
    w_.edgeScrollBar->setValue(1);
    w_.positionLabel->setText(QStringLiteral("1"));
}

void ProgressController::fitPositionLabel() {
    QLabel* label = w_.positionLabel;
    const QFontMetrics metrics(label->font());
    const QMargins frame = label->contentsMargins();
    // A blank's width of air on either side of the centred text.
    const int needed =
        metrics.horizontalAdvance(QLatin1Char(' ') + StatusLine::widestProgressLabel() +
                                  QLatin1Char(' ')) +
        frame.left() + frame.right() + 2 * label->margin();
    label->setFixedWidth(qMax(designLabelWidth_, needed));
}

void ProgressController::followView() {
    // Until the decode of a large book has counted its text, there is no
    // total to show, nor to move by.
    if (!spanned_ && state_.bookOpen()) {
        w_.progressBar->setEnabled(false);
        w_.edgeScrollBar->setEnabled(false);
        w_.positionLabel->setText(countingText());
        return;
    }
    w_.progressBar->setValue(view_.position());
    w_.edgeScrollBar->setValue(view_.position());
}

void ProgressController::barAction(QScrollBar* bar, int action) {
    // The arrows and the track move by lines and pages, not by characters.
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepAdd:
    case QAbstractSlider::SliderPageStepSub:
        bar->setSliderPosition(bar->value());
        break;
    default:
        return;
    }
    if (action == QAbstractSlider::SliderSingleStepAdd)
        view_.nextLine(1);
    else if (action == QAbstractSlider::SliderSingleStepSub)
        view_.preLine(1);
    else if (action == QAbstractSlider::SliderPageStepAdd)
        view_.nextPage();
    else
        view_.prePage();
}

void ProgressController::moveViewFromBar(QScrollBar* bar) {
    const int p = bar->value();
    if (p != view_.position() && state_.bookOpen() && spanned_)
        view_.setPosition(StatusLine::viewPositionForBar(p, bar->maximum()));
}

void ProgressController::progressBarChanged() {
    const int p = w_.progressBar->value();
    const int m = w_.progressBar->maximum();
    w_.progressBar->setToolTip(StatusLine::progressHint(p, m));
    w_.positionLabel->setText(StatusLine::progressLabel(p, m));
    moveViewFromBar(w_.progressBar);
}

// ---------------------------------------------------------------- the jump box

void ProgressController::showJumpBox() {
    if (!spanned_ && state_.bookOpen()) {
        setStatus(QStringLiteral("正在读取全文…，读完字数后才能跳转"), true);
        return;
    }
    QLineEdit* box = w_.jumpBox;
    box->setText(QString::number(w_.progressBar->value()));
    box->setGeometry(w_.positionLabel->geometry());
    box->show();
    box->raise();
    box->setFocus();
    box->selectAll();
}

void ProgressController::hideJumpBox() {
    w_.jumpBox->hide();
}

bool ProgressController::jumpBoxKey(const QKeyEvent& event) {
    const int key = event.key();
    if (key == Qt::Key_Escape) {
        hideJumpBox();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (const std::optional<qint64> v =
                StatusLine::jumpTarget(w_.jumpBox->text(), w_.progressBar->maximum())) {
            view_.setPosition(static_cast<int>(*v));
            hideJumpBox();
        } else {
            w_.jumpBox->selectAll();
        }
        return true;
    }
    // A typed character other than a digit is dropped before it can replace
    // the selected number. Editing and moving keys and shortcuts (Ctrl+A,
    // Ctrl+V) are the box's own.
    const QString text = event.text();
    if (!(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        !text.isEmpty() && text.at(0).isPrint())
        return StatusLine::jumpDigits(text).isEmpty();
    return false;
}

// ---------------------------------------------------------------- status line and clock

void ProgressController::showStatusMessage(int tag) {
    w_.status->setText(StatusLine::message(tag, window_.windowTitle(), QTime::currentTime(),
                                           readingSeconds_, state_.chosenFileName));
}

void ProgressController::showNotice(const QString& text) {
    setStatus(text, true);
    noticeHeld_ = true;
}

void ProgressController::showNextStatusMessage() {
    if (noticeHeld_)
        return;
    rotatingMessage_ = rotatingMessage_ + 1 > 4 ? 0 : rotatingMessage_ + 1;
    showStatusMessage(rotatingMessage_);
    // The file's message shows the name; the hint holds the whole path.
    pathHintShown_ = rotatingMessage_ == kFileMessage && !state_.chosenFileName.isEmpty();
    w_.status->setToolTip(pathHintShown_ ? state_.chosenFileName : w_.status->text());
}

void ProgressController::tickReadingClock() {
    ++readingSeconds_;
    // Messages 2 and 3 show the time of day and the time read: keep them current.
    if (!noticeHeld_ && (rotatingMessage_ == 2 || rotatingMessage_ == 3))
        showStatusMessage(rotatingMessage_);
    if (const std::optional<QString> text =
            StatusLine::reminder(readingSeconds_, state_.settings.reminderHours))
        MessageBox::information(&window_, *text);
    if (window_.isFullScreen() && now() - lastMouseMove_ > 3000)
        setCursorHidden(window_.isActiveWindow());
}

void ProgressController::setCursorHidden(bool hidden) {
    if (hidden == cursorHidden_)
        return;
    cursorHidden_ = hidden;
    if (hidden)
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void ProgressController::viewMouseMoved(int xInView) {
    // The right-edge bar shows while the pointer is within its width of the
    // window's right edge, when the settings ask for it.
    const int x = view_.mapTo(&window_, QPoint(xInView, 0)).x();
    QScrollBar* bar = w_.edgeScrollBar;
    bar->setVisible(state_.settings.showScrollBar && window_.width() - x < bar->width());
    if (bar->isVisible())
        bar->raise();
    lastMouseMove_ = now();
    setCursorHidden(false);
}
