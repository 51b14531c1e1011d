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
} // namespace

bool TOpenDialog::Execute(QWidget* parent) {
    ++script().executed;
    if (script().on) {
        if (script().names.isEmpty())
            return false;
        const QString next = script().names.takeFirst();
        if (next.isNull())
            return false;
        FileName = next;
        return true;
    }
    const std::unique_ptr<QFileDialog> dialog = createDialog(parent);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    FileName = dialog->selectedFiles().constFirst();
    return true;
}

std::unique_ptr<QFileDialog> TOpenDialog::createDialog(QWidget* parent) const {
    QString dir = InitialDir;
    if (dir.isEmpty() && !FileName.isEmpty())
        dir = QFileInfo(FileName).absolutePath();
    auto dialog = std::make_unique<QFileDialog>(parent, Title, dir, qtFilter());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    return dialog;
}

void TOpenDialog::setScripted(bool scripted) {
    script().on = scripted;
    script().names.clear();
    script().executed = 0;
}

void TOpenDialog::setNextFileName(const QString& name) {
    script().names.append(name);
}

int TOpenDialog::executedCount() {
    return script().executed;
}

QString TOpenDialog::qtFilter() const {
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return entries.join(QLatin1String(";;"));
}
