/*
 * Shows the system's folder dialog or, after setScripted(true), answers each Execute from a queue
 * that setNextDirectory fills. Every Execute is counted either way, and setScripted empties the
 * queue and resets the count.
 */
#include "platform/DirectoryChooser.h"

#include <QFileDialog>
#include <QList>

namespace {
struct Script {
    bool on = false;
    QList<QString> folders;
    int executed = 0;
};
Script& script() {
    static Script s;
    return s;
}
} // namespace

bool TSelectDirectoryDialog::Execute(QWidget* parent) {
    Script& s = script();
    ++s.executed;
    if (s.on) {
        if (s.folders.isEmpty())
            return false;
        // A null string in the queue answers as a cancel, as does an empty queue.
        const QString next = s.folders.takeFirst();
        if (next.isNull())
            return false;
        Directory = next;
        return true;
    }
    const QString chosen = QFileDialog::getExistingDirectory(parent, Title, Directory);
    // An empty result is a cancel, and Directory keeps its previous value.
    if (chosen.isEmpty())
        return false;
    Directory = chosen;
    return true;
}

void TSelectDirectoryDialog::setScripted(bool scripted) {
    script().on = scripted;
    script().folders.clear();
    script().executed = 0;
}

void TSelectDirectoryDialog::setNextDirectory(const QString& folder) {
    script().folders.append(folder);
}

int TSelectDirectoryDialog::executedCount() {
    return script().executed;
}
