#pragma once

#include <QString>

class QWidget;

// The folder chooser. In scripted mode (tests) Execute takes the next queued
// answer instead of showing a dialog: a folder name (which need not exist),
// or a cancel when the queue is empty or the queued answer is a null string.
class FolderDialog {
public:
    QString title;
    // The chosen folder after Execute; where the dialog opens next time.
    QString folder;

    // Shows the dialog; true when a folder was chosen.
    bool execute(QWidget* parent);

    static void setScripted(bool scripted);
    static void setNextDirectory(const QString& folder);
    static int executedCount();
};
