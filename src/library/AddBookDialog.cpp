/*
 * Builds the "添加记录" form and writes its values to the catalogue when "确定" is pressed. The caller
 * fills `id`, the file name and the word-count label before showing it, and save reads them back.
 * A negative id makes save create a record through Catalogue::createBook; any other id updates
 * that record. On success save emits saved before accept closes the dialog. On failure it shows
 * the error and the form stays as typed.
 */
#include "library/AddBookDialog.h"

#include "library/Catalogue.h"
#include "platform/MessageBox.h"
#include "storage/Database.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The label is owned by `parent`, and its object name lets a caption be looked up by name like the
// controls.
QLabel* namedLabel(QWidget* parent, const char* name, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

// CustomizeWindowHint together with only WindowTitleHint asks for a title bar without the default
// window buttons.
AddBookDialog::AddBookDialog(Database& db, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), db_(db) {
    setObjectName(QStringLiteral("addBook"));
    setWindowTitle(QStringLiteral("添加记录"));

    fileNameEdit = new QLineEdit(this);
    fileNameEdit->setObjectName(QStringLiteral("Filename"));
    fileNameEdit->setReadOnly(true);
    authorEdit = new QLineEdit(this);
    authorEdit->setObjectName(QStringLiteral("al"));
    genreList = new QComboBox(this);
    genreList->setObjectName(QStringLiteral("filetype"));
    // Item 0 is the prompt "请选择小说类型", so each later index equals the stored genre number; nine
    // visible items show the whole list without scrolling.
    genreList->addItems(Catalogue::genreItems());
    genreList->setMaxVisibleItems(9);
    wordCountLabel = new QLabel(this);
    wordCountLabel->setObjectName(QStringLiteral("booknum"));
    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("Button2"));
    // Enter triggers "确定"; with autoDefault off, "取消" does not take over Enter when it has focus.
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("Button3"));
    cancelButton->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(namedLabel(this, "fileNameCaption", QStringLiteral("文件名：")), 0, 0);
    grid->addWidget(fileNameEdit, 0, 1, 1, 3);
    grid->addWidget(namedLabel(this, "authorCaption", QStringLiteral("作者：")), 1, 0);
    grid->addWidget(authorEdit, 1, 1);
    grid->addWidget(namedLabel(this, "Label1", QStringLiteral("小说类型：")), 1, 2);
    grid->addWidget(genreList, 1, 3);
    grid->addWidget(namedLabel(this, "wordCountCaption", QStringLiteral("字数：")), 2, 0);
    grid->addWidget(wordCountLabel, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 2, 2, 1, 2);
    // Columns 1 and 3, the two editing columns, share any extra width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    resize(396, 126);

    connect(okButton, &QPushButton::clicked, this, &AddBookDialog::save);
    // Esc, the frame and "取消" close without saving.
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void AddBookDialog::save() {
    const QString fileName = fileNameEdit->text();
    // Nothing happens, and the dialog stays open, unless the name is an existing regular file.
    if (!QFileInfo(fileName).isFile())
        return;
    // An empty author is written as one space, and the field shows that space too.
    if (authorEdit->text().isEmpty())
        authorEdit->setText(QStringLiteral(" "));
    const QString author = authorEdit->text();
    // An empty or non-numeric label reads as 0.
    const int size = wordCountLabel->text().toInt();
    // currentIndex is -1 when nothing is selected; that is stored as genre 0.
    const int genre = qMax(0, genreList->currentIndex());
    DbResult<> stored;
    if (id.toInt() < 0) {
        const DbResult<int> created = Catalogue::createBook(db_, fileName, author, size, genre);
        if (!created.ok())
            stored = created.error();
    } else {
        stored = Catalogue::updateBook(db_, id.toInt(), author, size, genre);
    }
    if (!stored.ok()) {
        // The dialog stays open with what was typed, to try again or cancel.
        MessageBox::error(
            this, QStringLiteral("无法保存这条记录：%1。").arg(stored.error().readerText()));
        return;
    }
    emit saved();
    accept();
}
