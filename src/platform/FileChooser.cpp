/*
 * Runs the open and save file dialogs, or, when a test has scripted them, answers from a queue
 * instead of showing anything. Each dialog class has its own process-wide Script, so the queued
 * names and counts of one never reach the other. setScripted turns a script on or off and empties
 * its queue and count, and setNextFileName queues answers in order. Execute counts the call, then
 * takes the next answer or shows Qt's dialog. Filters written as alternating caption and pattern
 * parts separated by '|' become Qt's ";;" form.
 */
#include "platform/FileChooser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace {
struct Script {
    bool on = false;
    QList<QString> names;
    int executed = 0;
};
Script& script() {
    static Script s;
    return s;
}
Script& saveScript() {
    static Script s;
    return s;
}

// The next queued answer of a scripted dialog: true with `fileName` set when
// it names a file.
bool takeScripted(Script& s, QString& fileName) {
    if (s.names.isEmpty())
        return false;
    const QString next = s.names.takeFirst();
    if (next.isNull())
        return false;
    fileName = next;
    return true;
}

void resetScript(Script& s, bool scripted) {
    s.on = scripted;
    s.names.clear();
    s.executed = 0;
}

QString toQtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return entries.join(QLatin1String(";;"));
}
} // namespace

bool TOpenDialog::Execute(QWidget* parent) {
    // The count rises before the scripted check, so executedCount includes scripted answers and
    // cancels alike.
    ++script().executed;
    if (script().on)
        return takeScripted(script(), FileName);
    const std::unique_ptr<QFileDialog> dialog = createDialog(parent);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    FileName = dialog->selectedFiles().constFirst();
    return true;
}

std::unique_ptr<QFileDialog> TOpenDialog::createDialog(QWidget* parent) const {
    QString dir = InitialDir;
    // With no InitialDir, the dialog opens in the folder of the last chosen file.
    if (dir.isEmpty() && !FileName.isEmpty())
        dir = QFileInfo(FileName).absolutePath();
    auto dialog = std::make_unique<QFileDialog>(parent, Title, dir, qtFilter());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The filter's captions read as written, without Qt adding the patterns.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    return dialog;
}

void TOpenDialog::setScripted(bool scripted) {
    resetScript(script(), scripted);
}

void TOpenDialog::setNextFileName(const QString& name) {
    script().names.append(name);
}

int TOpenDialog::executedCount() {
    return script().executed;
}

QString TOpenDialog::qtFilter() const {
    return toQtFilter(Filter);
}

bool TSaveDialog::Execute(QWidget* parent) {
    ++saveScript().executed;
    if (saveScript().on)
        return takeScripted(saveScript(), FileName);
    const QString chosen = QFileDialog::getSaveFileName(
        parent, Title, FileName, qtFilter(), nullptr,
        QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails);
    // An empty name means the reader cancelled. FileName then keeps its old value, which is also
    // where the next dialog opens.
    if (chosen.isEmpty())
        return false;
    FileName = chosen;
    return true;
}

void TSaveDialog::setScripted(bool scripted) {
    resetScript(saveScript(), scripted);
}

void TSaveDialog::setNextFileName(const QString& name) {
    saveScript().names.append(name);
}

int TSaveDialog::executedCount() {
    return saveScript().executed;
}

QString TSaveDialog::qtFilter() const {
    return toQtFilter(Filter);
}
