/*
 * Builds the about box: the application icon beside a column of name, version, rights line, a note
 * and three link labels, with a centred OK button below. The constructor creates every widget and
 * layout, then fills in the version through initialize(). The link targets come from
 * linkAddresses(), which builds the chat and site links from ReadingView's web address. Each time
 * the box is shown, it is centred on its screen again and fades in.
 */
#include "dialogs/AboutDialog.h"

#include "platform/UrlOpener.h"
#include "view/ReadingView.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Makes a label that shows `caption` followed by a link reading `shown` that points to `url`. All
// three are HTML-escaped, so any markup in them shows as text. Activation goes through UrlOpener,
// because Qt's own external opening is switched off.
QLabel* linkLabel(QWidget* parent, const char* name, const QString& caption, const QString& url,
                  const QString& shown) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("%1<a href=\"%2\">%3</a>")
                       .arg(caption.toHtmlEscaped(), url.toHtmlEscaped(), shown.toHtmlEscaped()));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, label,
                     [](const QString& link) { UrlOpener::openUrl(QUrl(link)); });
    return label;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("关于"));
    // A fixed box without the caption's buttons: "确定" (or Esc) closes it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    programIcon = new QLabel(this);
    programIcon->setObjectName(QStringLiteral("ProgramIcon"));
    programIcon->setFixedSize(64, 64);
    // The window icon is drawn at 64×64 to match the label's fixed size.
    programIcon->setPixmap(QApplication::windowIcon().pixmap(64, 64));

    productName = new QLabel(QStringLiteral("Quillory"), this);
    productName->setObjectName(QStringLiteral("ProductName"));
    QFont nameFont(QStringLiteral("宋体"));
    nameFont.setPixelSize(16);
    productName->setFont(nameFont);

    version = new QLabel(QStringLiteral("Version"), this);
    version->setObjectName(QStringLiteral("Version"));
    copyright = new QLabel(QStringLiteral("版权所有 © 2026 Quillory"), this);
    copyright->setObjectName(QStringLiteral("Copyright"));

    comments = new QLabel(QStringLiteral("仅将本程序献给各位喜爱看电子书的朋友们，如果有好的意见"
                                         "或建议，欢迎发送邮件告知，谢谢！"),
                          this);
    comments->setObjectName(QStringLiteral("Comments"));
    comments->setWordWrap(true);
    comments->setFixedWidth(300);

    // linkAddresses() always returns exactly three entries, so at(0) to at(2) are in range.
    const QStringList links = linkAddresses();
    emailLink = linkLabel(this, "emailLink", QStringLiteral("电子邮件："), links.at(0),
                          QStringLiteral("support@quillory.org"));
    chatLink = linkLabel(this, "chatLink", QStringLiteral("在线交流："), links.at(1),
                         QStringLiteral("quillory.org/chat"));
    webSiteLink = linkLabel(this, "webSiteLink", QStringLiteral("主页："), links.at(2),
                            QStringLiteral("quillory.org"));

    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setDefault(true);
    okButton->setAutoDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(productName);
    texts->addWidget(version);
    texts->addWidget(copyright);
    texts->addSpacing(8);
    texts->addWidget(comments);
    texts->addSpacing(8);
    texts->addWidget(emailLink);
    texts->addWidget(chatLink);
    texts->addWidget(webSiteLink);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(programIcon, 0, Qt::AlignTop);
    top->addLayout(texts);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    column->addLayout(top);
    column->addSpacing(8);
    column->addLayout(buttons);
    // SetFixedSize holds the dialog at its layout's size hint, so it cannot be resized.
    column->setSizeConstraint(QLayout::SetFixedSize);

    initialize();
}

QStringList AboutDialog::linkAddresses() {
    const QString site = ReadingView::productWebAddress();
    // The chat address is the web address with "/chat" appended. The order (e-mail, chat, site)
    // matches the labels built in the constructor.
    return {QStringLiteral("mailto:support@quillory.org"), site + QStringLiteral("/chat"), site};
}

void AboutDialog::initialize() {
    version->setText(ReadingView::versionText());
}

void AboutDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen, fading in.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // The animation is parented to the dialog and deletes itself when it stops, so the one made on
    // each show does not outlive its fade.
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(150);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
