#pragma once

#include <QDialog>

class Database;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The dialog "添加记录": a book's author, word count and genre. With `id`
// naming a record it updates that record; with "-1" it creates one, with the
// reading position and five bookmarks unset.
class AddBookDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddBookDialog(Database& db, QWidget* parent = nullptr);

    // The record's id in decimal; "-1" when there is none yet.
    QString id = QStringLiteral("-1");

    // Controls, by their design names; the caller fills them.
    QLineEdit* fileNameEdit = nullptr; // Filename, read-only
    QLineEdit* authorEdit = nullptr;   // al
    QComboBox* genreList = nullptr;    // filetype; the index is the genre number
    QLabel* wordCountLabel = nullptr;  // booknum: length in UTF-16 code units
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

signals:
    // A record was written (or its creation failed): the list is due a reload.
    void saved();

public slots:
    // "确定": nothing while the file is missing; otherwise writes and closes.
    // A failed update is not caught and the dialog stays open.
    void save();

private:
    Database& db_;
};
