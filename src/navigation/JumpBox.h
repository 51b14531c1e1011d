#pragma once

#include <QObject>

class ProgressBars;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QScrollBar;
class ReadingView;

// The jump box: a click on the position label opens it over the label,
// holding the progress bar's position, and the position typed into it moves
// the view there.
class JumpBox : public QObject {
    Q_OBJECT
public:
    // The widgets the box uses; the main window builds them.
    struct Widgets {
        QLineEdit* jumpBox = nullptr;      // shown over the label
        QLabel* positionLabel = nullptr;   // a click opens the box
        QScrollBar* progressBar = nullptr; // the position and the maximum
    };

    // `bars` say whether the open book's length is counted yet: until it
    // is, the box does not open.
    JumpBox(ReadingView& view, const ProgressBars& bars, const Widgets& widgets,
            QObject* parent = nullptr);

public slots:
    void show();
    void hide();

signals:
    // The box cannot open yet, and says why.
    void statusChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool jumpBoxKey(const QKeyEvent& event);

    ReadingView& view_;
    const ProgressBars& bars_;
    Widgets w_;
};
