#pragma once

#include <QString>

class QWidget;

// The folder chooser. In scripted mode (tests) choose takes the next queued
// answer instead of showing a dialog: a folder name (which need not exist),
// or a cancel when the queue is empty or the queued answer is a null string.
class FolderDialog {
public:
    QString title;
    // The chosen folder after choose; where the dialog opens next time.
    QString folder;

    // Asks the reader for a folder; true when one was chosen.
    bool choose(QWidget* parent);

    static void setScripted(bool scripted);
    static void setNextDirectory(const QString& folder);
    // How many times choose asked, answered or not, since setScripted.
    static int askedCount();
};
