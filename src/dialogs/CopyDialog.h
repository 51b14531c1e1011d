#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

// The copy dialog ("复制"): the view draws its text and has no selection of
// its own, so a piece of the book is shown here, all of it selected, for the
// reader to select (and edit) what goes to the clipboard. Copying never
// changes the book.
class CopyDialog : public QDialog {
    Q_OBJECT
public:
    // The most an excerpt holds, in UTF-16 code units.
    static constexpr int ExcerptLength = 5000;

    // The excerpt of `text` at `pos` (1-based, as the view's position): from there
    // to the end of the text, at most ExcerptLength code units, one fewer
    // when the last would be the first half of a surrogate pair.
    static QString excerpt(const QString& text, int pos);
    // What the clipboard gets for text selected in the memo: the memo's
    // paragraph separators (U+2029) become this platform's line end.
    static QString clipboardText(const QString& selected);

    // Shows `excerpt` with its line ends (CR, LF or CR LF) as lines.
    explicit CopyDialog(const QString& excerpt, QWidget* parent = nullptr);

    QPlainTextEdit* memo = nullptr;
    QPushButton* copyAndCloseButton = nullptr;
    QPushButton* cancelButton = nullptr;

public slots:
    // "复制选中部分并关闭": the selection, as edited, to the clipboard.
    void copySelectionAndClose();

private:
    // Enabled exactly while the memo has a selection.
    void updateCopyButton();
};
