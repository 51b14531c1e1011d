/*
 * Shows a piece of the book in an editable box, all of it selected, and copies the reader's
 * selection to the clipboard. excerpt() cuts the piece without splitting a surrogate pair. The
 * constructor turns every line end into a newline, so each line is a block. clipboardText() turns
 * block separators back into this platform's line end.
 */
#include "dialogs/CopyDialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

#ifdef Q_OS_WIN
constexpr QLatin1String LineEnd("\r\n");
#else
constexpr QLatin1String LineEnd("\n");
#endif

} // namespace

QString CopyDialog::excerpt(const QString& text, int pos) {
    // pos is 1-based, so start is pos - 1, clamped into the text. For example, pos 0 or 1 gives 0,
    // and a pos past the end gives an empty excerpt.
    const qsizetype start = qBound(qsizetype(0), qsizetype(pos) - 1, text.size());
    qsizetype length = qMin<qsizetype>(ExcerptLength, text.size() - start);
    const qsizetype end = start + length;
    // A cut between a high and a low surrogate ends one unit earlier. With start 0 and a pair at
    // 4999–5000, length drops from 5000 to 4999.
    if (length > 0 && end < text.size() && text.at(end - 1).isHighSurrogate() &&
        text.at(end).isLowSurrogate())
        --length;
    return text.mid(start, length);
}

QString CopyDialog::clipboardText(const QString& selected) {
    QString text = selected;
    // QTextCursor::selectedText marks block boundaries with U+2029, so only those need replacing.
    text.replace(QChar::ParagraphSeparator, LineEnd);
    return text;
}

CopyDialog::CopyDialog(const QString& excerpt, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CopyText"));
    setWindowTitle(QStringLiteral("复制"));
    // A fixed dialog without caption buttons; Esc still closes it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("Memo"));
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->verticalScrollBar()->setObjectName(QStringLiteral("memoScrollBar"));
    QFont memoFont(QStringLiteral("Arial"));
    memoFont.setPixelSize(14);
    memo->setFont(memoFont);
    QPalette memoPalette = memo->palette();
    memoPalette.setColor(QPalette::Text, Qt::black);
    memo->setPalette(memoPalette);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("buttonPanel"));
    copyAndCloseButton = new QPushButton(QStringLiteral("复制选中部分并关闭"), panel);
    copyAndCloseButton->setObjectName(QStringLiteral("copyAndCloseButton"));
    copyAndCloseButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取消"), panel);
    cancelButton->setObjectName(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout(panel);
    buttons->addStretch(1);
    buttons->addWidget(copyAndCloseButton);
    buttons->addWidget(cancelButton);

    auto* column = new QVBoxLayout(this);
    column->addWidget(memo, 1);
    column->addWidget(panel);

    // The memo's lines are its blocks: every kind of line end becomes one.
    QString lines = excerpt;
    // CR LF is replaced first so it does not become two lines; lone CRs follow.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    memo->setPlainText(lines);
    memo->selectAll();
    memo->setFocus();
    // This is called before the signal is connected, so the button's first state comes from the
    // full selection.
    updateCopyButton();

    connect(memo, &QPlainTextEdit::selectionChanged, this, &CopyDialog::updateCopyButton);
    connect(copyAndCloseButton, &QPushButton::clicked, this, &CopyDialog::copySelectionAndClose);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(520, 380);
    // The dialog is centred on the parent's screen, or on the primary screen when there is no
    // parent.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void CopyDialog::copySelectionAndClose() {
    QGuiApplication::clipboard()->setText(clipboardText(memo->textCursor().selectedText()));
    accept();
}

void CopyDialog::updateCopyButton() {
    copyAndCloseButton->setEnabled(memo->textCursor().hasSelection());
}
