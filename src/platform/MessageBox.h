#pragma once

#include <QList>
#include <QString>

class QWidget;

// The one way the program shows a message box. The three kinds are an error
// with OK, an information with OK, a question with Yes and No, and a failure
// that can be tried again, with Retry and Abandon. A text of
// many lines (a list of files) is shown in a scrolling pane, never in a box
// taller than the screen.
//
// Tests switch the layer to scripted mode: nothing is shown and nothing
// waits; every box is recorded, and questions take the queued answers (No
// when none is queued).
class MessageBox {
public:
    enum class Kind { Error, Information, Question, Retry };
    struct Shown {
        Kind kind;
        QString caption;
        QString text;
        // For a question: whether Yes is the default button (Enter answers it).
        bool defaultYes = true;
    };
    enum class Default { Yes, No };

    static void error(QWidget* parent, const QString& text, const QString& caption = QString());
    static void information(QWidget* parent, const QString& text,
                            const QString& caption = QString());
    // True when the user answers Yes. A question whose Yes cannot be undone
    // makes No the default button.
    static bool question(QWidget* parent, const QString& text, const QString& caption = QString(),
                         Default defaultButton = Default::Yes);

    // True when the user answers Retry (the default button).
    static bool retry(QWidget* parent, const QString& text, const QString& caption = QString());

    static void setScripted(bool scripted);
    static bool isScripted();
    static void setNextAnswer(bool yes);
    static const QList<Shown>& shown();
    static void clearShown();

private:
    static bool show(Kind kind, QWidget* parent, const QString& text, const QString& caption,
                     Default defaultButton = Default::Yes);
};
