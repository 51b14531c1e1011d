#pragma once

#include "platform/FileFilter.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>

class QFileDialog;
class QWidget;

// The file-open dialog of the main window. It keeps the chosen file name
// between uses, as the reader's "chosen file" lives in it.
//
// In scripted mode (tests) choose takes the next queued answer instead of
// showing a dialog: a file name, or a cancel when the queue is empty or the
// queued answer is a null string.
class OpenFileDialog {
public:
    QString fileName;
    QString title;
    // The list of types, the first one chosen when the dialog opens.
    QList<FileFilter> filters;
    // The folder the dialog opens in; when empty, the folder of fileName.
    QString initialFolder;
    // What the type column says of files by suffix (lower case), where the
    // system's name for the type would mislead ("qss" → "皮肤").
    QHash<QString, QString> typeNames;

    // Asks the reader for an existing file; true when one was chosen
    // (fileName then holds it).
    bool choose(QWidget* parent);

    static void setScripted(bool scripted);
    static void setNextFileName(const QString& name);
    // How many times choose asked, answered or not, since setScripted.
    static int askedCount();
    // The filters the last scripted choose offered.
    static QList<FileFilter> lastFilters();

    // The dialog choose shows, not yet shown. Filter captions read as
    // written: Qt does not append the patterns a second time.
    std::unique_ptr<QFileDialog> createDialog(QWidget* parent) const;
};

// The file-save dialog, in the same form: the chosen name stays in fileName
// for the next use, and in scripted mode choose takes the next queued answer
// (a null string or an empty queue is a cancel). An existing file is chosen
// without a question: the caller replaces it.
class SaveFileDialog {
public:
    QString fileName;
    QString title;
    QList<FileFilter> filters;

    // Asks the reader for the name to save under; true when one was chosen
    // (fileName then holds it).
    bool choose(QWidget* parent);

    static void setScripted(bool scripted);
    static void setNextFileName(const QString& name);
    // How many times choose asked, answered or not, since setScripted.
    static int askedCount();
};
