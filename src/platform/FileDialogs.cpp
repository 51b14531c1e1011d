#include "platform/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QStringList>
#include <QTreeView>

namespace {
struct Script {
    bool on = false;
    QList<QString> names;
    int asked = 0;
    QList<FileFilter> lastFilters;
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
    s.asked = 0;
}

// The dialog's files with the type column naming some suffixes itself.
class TypeNaming : public QIdentityProxyModel {
public:
    TypeNaming(const QHash<QString, QString>& names, QObject* parent)
        : QIdentityProxyModel(parent), names_(names) {}

    QVariant data(const QModelIndex& index, int role) const override {
        // Column 2 of QFileSystemModel is the type.
        if (role == Qt::DisplayRole && index.column() == 2) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QFileInfo info = files->fileInfo(mapToSource(index));
                const auto named = names_.constFind(info.suffix().toLower());
                if (info.isFile() && named != names_.cend())
                    return *named;
            }
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    QHash<QString, QString> names_;
};

// Qt's own dialog gives the size, type and date columns of its detail view
// fixed widths, which cut Chinese type names ("纯…档"): they fit their
// contents, and the name column takes the rest.
void fitColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView* header = view->header();
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}
} // namespace

bool OpenFileDialog::choose(QWidget* parent) {
    ++script().asked;
    if (script().on) {
        script().lastFilters = filters;
        return takeScripted(script(), fileName);
    }
    const std::unique_ptr<QFileDialog> dialog = createDialog(parent);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    fileName = dialog->selectedFiles().constFirst();
    return true;
}

std::unique_ptr<QFileDialog> OpenFileDialog::createDialog(QWidget* parent) const {
    QString dir = initialFolder;
    if (dir.isEmpty() && !fileName.isEmpty())
        dir = QFileInfo(fileName).absolutePath();
    auto dialog = std::make_unique<QFileDialog>(parent, title, dir, qtFilter(filters));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The filter's captions read as written, without Qt adding the patterns.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    if (!typeNames.isEmpty())
        dialog->setProxyModel(new TypeNaming(typeNames, dialog.get()));
    fitColumns(*dialog);
    return dialog;
}

void OpenFileDialog::setScripted(bool scripted) {
    resetScript(script(), scripted);
}

void OpenFileDialog::setNextFileName(const QString& name) {
    script().names.append(name);
}

int OpenFileDialog::askedCount() {
    return script().asked;
}

QList<FileFilter> OpenFileDialog::lastFilters() {
    return script().lastFilters;
}

bool SaveFileDialog::choose(QWidget* parent) {
    ++saveScript().asked;
    if (saveScript().on)
        return takeScripted(saveScript(), fileName);
    // Given a file's path, the dialog opens in its folder with its name
    // filled in.
    QFileDialog dialog(parent, title, fileName, qtFilter(filters));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails);
    fitColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().constFirst();
    return true;
}

void SaveFileDialog::setScripted(bool scripted) {
    resetScript(saveScript(), scripted);
}

void SaveFileDialog::setNextFileName(const QString& name) {
    saveScript().names.append(name);
}

int SaveFileDialog::askedCount() {
    return saveScript().asked;
}
