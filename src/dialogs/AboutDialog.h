#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The about box ("关于"): the program's icon, name and version, a rights
// line, a word to the reader and three links (e-mail, chat, web site) that
// open in the desktop's programs. Made once and shown modally on demand;
// "确定" hides it again.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    // The three links, in the order shown.
    static QStringList linkAddresses();

    QLabel* programIcon = nullptr;
    QLabel* productName = nullptr;
    QLabel* version = nullptr;
    QLabel* copyright = nullptr;
    QLabel* comments = nullptr;
    QLabel* emailLink = nullptr;
    QLabel* chatLink = nullptr;
    QLabel* webSiteLink = nullptr;
    QPushButton* okButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void initialize();
};
