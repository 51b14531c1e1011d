/*
 * Shows the program's modal message boxes, with Chinese captions and button labels, through four
 * entry points that all call show. show either records the box in scripted mode, where nothing
 * appears and questions take queued answers, or builds a QMessageBox, or for texts of 21 or more
 * lines a dialog with a scrolling pane. Question and retry boxes return true only for Yes or
 * Retry; error and information boxes return true once dismissed, and every kind returns false when
 * there is no application.
 */
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Shared by every call through script(): on makes show record instead of display, answers is a
// queue taken from the front, shown keeps the recorded boxes in order.
struct Script {
    bool on = false;
    QList<bool> answers;
    QList<MessageBox::Shown> shown;
};

// A function-local static, made at first use and kept for the run.
Script& script() {
    static Script s;
    return s;
}

// Used when the caller's caption is empty; Retry gets the same caption as Error.
QString defaultCaption(MessageBox::Kind kind) {
    switch (kind) {
    case MessageBox::Kind::Error:
        return QStringLiteral("错误");
    case MessageBox::Kind::Information:
        return QStringLiteral("信息");
    case MessageBox::Kind::Question:
        return QStringLiteral("确认");
    case MessageBox::Kind::Retry:
        return QStringLiteral("错误");
    }
    return QString();
}

// A text of more lines than this goes into a scrolling pane rather than a
// box that may grow taller than the screen.
constexpr int kMaxPlainLines = 20;

// Matches the icons show gives QMessageBox; Question leaves the switch and gets the question icon.
QStyle::StandardPixmap iconOf(MessageBox::Kind kind) {
    switch (kind) {
    case MessageBox::Kind::Error:
        return QStyle::SP_MessageBoxCritical;
    case MessageBox::Kind::Information:
        return QStyle::SP_MessageBoxInformation;
    case MessageBox::Kind::Retry:
        return QStyle::SP_MessageBoxWarning;
    case MessageBox::Kind::Question:
        break;
    }
    return QStyle::SP_MessageBoxQuestion;
}

// The box for a long text: icon, the text in a read-only scrolling pane at
// most half the screen high, and the buttons. True when Yes (or OK) is
// chosen.
bool showScrolling(MessageBox::Kind kind, QWidget* parent, const QString& title,
                   const QString& body, MessageBox::Default defaultButton) {
    // The dialog lives on the stack for the modal exec; the widgets and layouts below are its
    // children and go with it.
    QDialog box(parent);
    box.setObjectName(QStringLiteral("LongMessage"));
    box.setWindowTitle(title);
    auto* icon = new QLabel(&box);
    const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    icon->setPixmap(box.style()->standardIcon(iconOf(kind), nullptr, &box).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    auto* pane = new QPlainTextEdit(&box);
    pane->setObjectName(QStringLiteral("MessageText"));
    pane->setReadOnly(true);
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    pane->setPlainText(body);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // Without any screen the size limits fall back to an 800 by 600 area.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QFontMetrics metrics(pane->font());
    // Newlines plus one, so a last line without a newline still counts.
    const int lines = static_cast<int>(body.count(QLatin1Char('\n'))) + 1;
    // At least 60 average characters wide unless half the screen is narrower; lines are not
    // wrapped, so longer ones scroll sideways.
    pane->setMinimumWidth(qMin(available.width() / 2, 60 * metrics.averageCharWidth()));
    // One spare line of height: 30 lines at 16 pixels spacing give 31 * 16 = 496, kept on a screen
    // with 1080 available pixels (half is 540) and cut to half on a smaller one.
    pane->setFixedHeight(qMin(available.height() / 2, (lines + 1) * metrics.lineSpacing()));

    auto* buttons = new QDialogButtonBox(&box);
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    const bool retry = kind == MessageBox::Kind::Retry;
    if (kind == MessageBox::Kind::Question || retry) {
        yes = buttons->addButton(retry ? QStringLiteral("重试(&R)") : QStringLiteral("是(&Y)"),
                                 QDialogButtonBox::YesRole);
        no = buttons->addButton(retry ? QStringLiteral("放弃(&A)") : QStringLiteral("否(&N)"),
                                QDialogButtonBox::NoRole);
        // Esc and closing the window reject the dialog as well, which the caller sees as No.
        QObject::connect(no, &QPushButton::clicked, &box, &QDialog::reject);
    } else {
        yes = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    }
    QObject::connect(yes, &QPushButton::clicked, &box, &QDialog::accept);
    // Yes is the default when asked for or when there is no No button, so an OK-only box always
    // focuses OK.
    QPushButton* preferred = defaultButton == MessageBox::Default::Yes || !no ? yes : no;
    preferred->setDefault(true);
    preferred->setFocus();

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(pane, 1);
    auto* column = new QVBoxLayout(&box);
    column->addLayout(row);
    column->addWidget(buttons);
    // Esc answers No.
    return box.exec() == QDialog::Accepted || !no;
}

} // namespace

void MessageBox::error(QWidget* parent, const QString& text, const QString& caption) {
    show(Kind::Error, parent, text, caption);
}

void MessageBox::information(QWidget* parent, const QString& text, const QString& caption) {
    show(Kind::Information, parent, text, caption);
}

bool MessageBox::question(QWidget* parent, const QString& text, const QString& caption,
                          Default defaultButton) {
    return show(Kind::Question, parent, text, caption, defaultButton);
}

bool MessageBox::retry(QWidget* parent, const QString& text, const QString& caption) {
    return show(Kind::Retry, parent, text, caption);
}

// Switching either way discards queued answers and recorded boxes.
void MessageBox::setScripted(bool scripted) {
    script().on = scripted;
    script().answers.clear();
    script().shown.clear();
}

bool MessageBox::isScripted() {
    return script().on;
}

void MessageBox::setNextAnswer(bool yes) {
    script().answers.append(yes);
}

const QList<MessageBox::Shown>& MessageBox::shown() {
    return script().shown;
}

void MessageBox::clearShown() {
    script().shown.clear();
}

bool MessageBox::show(Kind kind, QWidget* parent, const QString& text, const QString& caption,
                      Default defaultButton) {
    const QString title = caption.isEmpty() ? defaultCaption(kind) : caption;
    // The box is recorded with its final title and whether Yes was the default, and nothing is
    // shown.
    if (script().on) {
        script().shown.append({kind, title, text, defaultButton == Default::Yes});
        if (kind != Kind::Question && kind != Kind::Retry)
            return true;
        // Answers are used in the order setNextAnswer added them; with none left the answer is No.
        return script().answers.isEmpty() ? false : script().answers.takeFirst();
    }
    // Without an application no box can be shown, and every kind reports false.
    if (!qApp)
        return false;

    // 20 newlines, that is 21 lines, or more take the scrolling dialog.
    if (text.count(QLatin1Char('\n')) >= kMaxPlainLines)
        return showScrolling(kind, parent, title, text, defaultButton);

    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    // Plain format, so markup-like characters in the text show as typed.
    box.setTextFormat(Qt::PlainText);
    switch (kind) {
    case Kind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Kind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Kind::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Kind::Retry:
        box.setIcon(QMessageBox::Warning);
        break;
    }
    if (kind == Kind::Question || kind == Kind::Retry) {
        const bool retry = kind == Kind::Retry;
        QPushButton* yes = box.addButton(
            retry ? QStringLiteral("重试(&R)") : QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(
            retry ? QStringLiteral("放弃(&A)") : QStringLiteral("否(&N)"), QMessageBox::NoRole);
        // Enter presses the default; the escape button makes Esc and closing the box count as No,
        // so clickedButton is then not yes.
        box.setDefaultButton(defaultButton == Default::Yes ? yes : no);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes;
    }
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
    // An OK-only box has nothing to choose, so it reports true however it was closed.
    return true;
}
