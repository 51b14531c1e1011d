#include "navigation/ProgressBars.h"

#include "navigation/StatusLine.h"
#include "storage/ReadingState.h"
#include "view/ReadingView.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWidget>

ProgressBars::ProgressBars(ReadingState& state, ReadingView& view, QWidget& window,
                           const Widgets& widgets, QObject* parent)
    : QObject(parent), state_(state), view_(view), window_(window), w_(widgets) {
    for (QScrollBar* bar : {w_.progressBar, w_.edgeScrollBar}) {
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, bar](int action) { barAction(bar, action); });
    }
    connect(w_.progressBar, &QAbstractSlider::valueChanged, this,
            &ProgressBars::progressBarChanged);
    connect(w_.edgeScrollBar, &QAbstractSlider::valueChanged, this,
            [this] { moveViewFromBar(w_.edgeScrollBar); });
    connect(&view_, &ReadingView::changed, this, &ProgressBars::followView);

    designLabelWidth_ = w_.positionLabel->minimumWidth();
    fitPositionLabel();

    w_.positionLabel->installEventFilter(this);
    view_.installEventFilter(this);
}

bool ProgressBars::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == &view_ && type == QEvent::MouseMove)
        viewMouseMoved(static_cast<QMouseEvent*>(event)->position().toPoint().x());
    else if (watched == w_.positionLabel && type == QEvent::FontChange)
        fitPositionLabel();
    return false;
}

bool ProgressBars::waitsForLength() const {
    return !spanned_ && state_.bookOpen();
}

void ProgressBars::spanBook(int length) {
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

QString ProgressBars::countingText() {
    return QStringLiteral("读取中…");
}

void ProgressBars::resetBars() {
    spanned_ = false;
    w_.progressBar->setEnabled(true);
    w_.edgeScrollBar->setEnabled(true);
    w_.progressBar->setRange(1, 2);
    w_.progressBar->setValue(1);
    w_.edgeScrollBar->setRange(1, 2);
    w_.edgeScrollBar->setValue(1);
    w_.positionLabel->setText(QStringLiteral("1"));
}

void ProgressBars::fitPositionLabel() {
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

void ProgressBars::followView() {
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

void ProgressBars::barAction(QScrollBar* bar, int action) {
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

void ProgressBars::moveViewFromBar(QScrollBar* bar) {
    const int p = bar->value();
    if (p != view_.position() && state_.bookOpen() && spanned_)
        view_.setPosition(StatusLine::viewPositionForBar(p, bar->maximum()));
}

void ProgressBars::progressBarChanged() {
    const int p = w_.progressBar->value();
    const int m = w_.progressBar->maximum();
    w_.progressBar->setToolTip(StatusLine::progressHint(p, m));
    w_.positionLabel->setText(StatusLine::progressLabel(p, m));
    moveViewFromBar(w_.progressBar);
}

void ProgressBars::viewMouseMoved(int xInView) {
    // The right-edge bar shows while the pointer is within its width of the
    // window's right edge, when the settings ask for it.
    const int x = view_.mapTo(&window_, QPoint(xInView, 0)).x();
    QScrollBar* bar = w_.edgeScrollBar;
    bar->setVisible(state_.settings.showScrollBar && window_.width() - x < bar->width());
    if (bar->isVisible())
        bar->raise();
}
