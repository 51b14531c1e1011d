#include "navigation/JumpBox.h"

#include "navigation/ProgressBars.h"
#include "navigation/StatusLine.h"
#include "view/ReadingView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QValidator>

namespace {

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

JumpBox::JumpBox(ReadingView& view, const ProgressBars& bars, const Widgets& widgets,
                 QObject* parent)
    : QObject(parent), view_(view), bars_(bars), w_(widgets) {
    w_.positionLabel->installEventFilter(this);
    w_.jumpBox->setValidator(new JumpBoxValidator(w_.jumpBox));
    w_.jumpBox->installEventFilter(this);
    view_.installEventFilter(this);
}

bool JumpBox::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == &view_ && type == QEvent::MouseButtonPress)
        hide();
    else if (watched == w_.positionLabel && type == QEvent::MouseButtonRelease)
        show();
    else if (watched == w_.jumpBox && type == QEvent::KeyPress)
        return jumpBoxKey(*static_cast<QKeyEvent*>(event));
    return false;
}

void JumpBox::show() {
    if (bars_.waitsForLength()) {
        emit statusChanged(QStringLiteral("正在读取全文…，读完字数后才能跳转"));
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

void JumpBox::hide() {
    w_.jumpBox->hide();
}

bool JumpBox::jumpBoxKey(const QKeyEvent& event) {
    const int key = event.key();
    if (key == Qt::Key_Escape) {
        hide();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (const std::optional<qint64> v =
                StatusLine::jumpTarget(w_.jumpBox->text(), w_.progressBar->maximum())) {
            view_.setPosition(static_cast<int>(*v));
            hide();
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
