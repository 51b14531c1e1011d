/*
 * FolderDialog::choose shows Qt's directory chooser or, while a process-wide script is on, takes
 * the next queued folder instead. Every call is counted, and setScripted empties both the queue
 * and the count.
 */
#include "platform/FolderDialog.h"

#include <QFileDialog>
#include <QList>

namespace {
struct Script {
    bool on = false;
    QList<QString> folders;
    int asked = 0;
};
Script& script() {
    static Script s;
    return s;
}
} // namespace

bool FolderDialog::choose(QWidget* parent) {
    Script& s = script();
    ++s.asked;
    if (s.on) {
        // An empty queue or a null queued string answers as a cancel and leaves folder unchanged.
        if (s.folders.isEmpty())
            return false;
        const QString next = s.folders.takeFirst();
        if (next.isNull())
            return false;
        folder = next;
        return true;
    }
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, folder);
    // An empty result is a cancel, so folder keeps its old value as the starting place for the
    // next dialog.
    if (chosen.isEmpty())
        return false;
    folder = chosen;
    return true;
}

void FolderDialog::setScripted(bool scripted) {
    script().on = scripted;
    script().folders.clear();
    script().asked = 0;
}

void FolderDialog::setNextDirectory(const QString& folder) {
    script().folders.append(folder);
}

int FolderDialog::askedCount() {
    return script().asked;
}
