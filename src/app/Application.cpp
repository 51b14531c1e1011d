#include "app/Application.h"

#include "platform/MessageBox.h"

#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTranslator>
#include <QWidget>
#include <exception>
#include <new>

namespace {

// An icon of the pictures in `folder` named PREFIX-SIZE.png, each read as PNG
// and nothing else: left to find a file's format, the image reader loads
// every image plug-in to ask it first, a megabyte and more that a reader who
// never opens a picture has no use for.
QIcon pngIcon(const QString& folder, QLatin1StringView prefix) {
    QIcon icon;
    const QDir dir(folder);
    // Picked by name here: a name filter would load the regular expression
    // engine for this alone.
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (!name.startsWith(prefix) || !name.endsWith(QLatin1StringView(".png")))
            continue;
        bool isSize = false;
        if (QStringView(name).mid(prefix.size()).chopped(4).toInt(&isSize) <= 0 || !isSize)
            continue;
        QImageReader reader(dir.filePath(name), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// Qt's own pictures (PREFIX-SIZE.png) of the standard icons the window
// shows, which the base style reads in a way that loads every image plug-in
// as the window is built.
struct BuiltInPictures {
    QStyle::StandardPixmap icon;
    const char* leftToRight;
    const char* rightToLeft;
};
constexpr BuiltInPictures builtInPictures[] = {
    {QStyle::SP_ToolBarHorizontalExtensionButton, "toolbar-ext-h-", "toolbar-ext-h-rtl-"},
    {QStyle::SP_ToolBarVerticalExtensionButton, "toolbar-ext-v-", "toolbar-ext-v-"},
    {QStyle::SP_ArrowForward, "right-", "left-"},
    {QStyle::SP_DialogOpenButton, "standardbutton-open-", "standardbutton-open-"},
    {QStyle::SP_DialogSaveButton, "standardbutton-save-", "standardbutton-save-"},
    {QStyle::SP_DialogHelpButton, "standardbutton-help-", "standardbutton-help-"},
    {QStyle::SP_DialogCloseButton, "standardbutton-close-", "standardbutton-close-"},
    {QStyle::SP_FileDialogDetailedView, "viewdetailed-", "viewdetailed-"},
    {QStyle::SP_FileDialogListView, "viewlist-", "viewlist-"},
    {QStyle::SP_FileDialogContentsView, "filecontents-", "filecontents-"},
    {QStyle::SP_FileDialogInfoView, "fileinfo-", "fileinfo-"},
};

// The desktop's style, with hints that show at once: a reader pointing at a
// tool button wants its hint now, not after the style's default pause.
class ReaderStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
    // The standard icons the window shows, read without the image
    // plug-ins, as long as the desktop names no icon theme of its own, in
    // which the base style would look for them first.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        const QString theme = QIcon::themeName();
        if (!QGuiApplication::desktopSettingsAware() || theme.isEmpty() ||
            theme == QLatin1StringView("hicolor")) {
            const Qt::LayoutDirection direction = option   ? option->direction
                                                  : widget ? widget->layoutDirection()
                                                           : QGuiApplication::layoutDirection();
            for (const BuiltInPictures& p : builtInPictures) {
                if (p.icon != icon)
                    continue;
                const QIcon pictures =
                    pngIcon(QStringLiteral(":/qt-project.org/styles/commonstyle/images"),
                            QLatin1StringView(direction == Qt::RightToLeft ? p.rightToLeft
                                                                           : p.leftToRight));
                if (!pictures.isNull())
                    return pictures;
            }
        }
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setStyle(new ReaderStyle);
    setApplicationName(QStringLiteral("Quillory"));
    // What dialogs, the task bar and the desktop's window list call the program.
    setApplicationDisplayName(QStringLiteral("羽页电子书阅读器"));
    installQtTranslations(*this);
    // Every window and the tray icon take this one; the desktop entry names
    // the same picture installed under the icon theme.
    setWindowIcon(pngIcon(QStringLiteral(":/icons"), QLatin1StringView("quillory-")));
}

bool Application::installQtTranslations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    // Commands report their own failures; what still arrives here is a fault
    // of the program, logged for its developer and said once to the reader.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        qCritical("quillory: out of memory in an event handler");
        MessageBox::error(nullptr, QStringLiteral("内存不足！"));
    } catch (const std::exception& e) {
        qCritical("quillory: exception escaped an event handler: %s", e.what());
        MessageBox::error(nullptr, QString::fromUtf8(e.what()));
    } catch (...) {
        qCritical("quillory: unknown exception escaped an event handler");
        MessageBox::error(nullptr, QStringLiteral("发生未知错误！"));
    }
    return false;
}
