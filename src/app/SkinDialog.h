#pragma once

#include "app/SkinFile.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QListWidget;
class QPushButton;

// "选择皮肤": the skins found beside the program, by the names they give
// themselves, with the description of the one selected. A skin kept
// elsewhere is reached through "其它皮肤文件...", which the controller
// answers with a file dialog and choose().
class SkinDialog : public QDialog {
    Q_OBJECT
public:
    // `inUse` is the path of the skin in use ("0" for the built-in look); it
    // is selected when it is listed.
    SkinDialog(const QList<SkinFile::Described>& skins, const QString& inUse,
               QWidget* parent = nullptr);

    QListWidget* skinList = nullptr;
    QLabel* descriptionLabel = nullptr;
    QPushButton* otherButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    // The skin chosen: the selected line's file, or the one given to choose().
    QString chosenPath() const;
    // Ends the dialog with `path` chosen.
    void choose(const QString& path);

signals:
    void otherFileRequested();

private:
    void showSelected();

    QString chosenElsewhere_;
};
