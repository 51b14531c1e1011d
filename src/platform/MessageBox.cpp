#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

struct Script {
    bool on = false;
    QList<bool> answers;
    QList<MessageBox::Shown> shown;
};

Script& script() {
    static Script s;
    return s;
}

QString defaultCaption(MessageBox::Kind kind) {
    switch (kind) {
    case MessageBox::Kind::Error:
        return QStringLiteral("错误");
    case MessageBox::Kind::Information:
        return QStringLiteral("信息");
    case MessageBox::Kind::Question:
        return QStringLiteral("确认");
    }
    return QString();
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
    if (script().on) {
        script().shown.append({kind, title, text, defaultButton == Default::Yes});
        if (kind != Kind::Question)
            return true;
        return script().answers.isEmpty() ? false : script().answers.takeFirst();
    }
    if (!qApp)
        return false;

    // Texts may use a lone carriage return as their line break.
    QString body = text;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(body);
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
    }
    if (kind == Kind::Question) {
        QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        box.setDefaultButton(defaultButton == Default::Yes ? yes : no);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes;
    }
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
    return true;
}
