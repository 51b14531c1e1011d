#include "app/Application.h"

#include "platform/MessageBox.h"

#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QProxyStyle>
#include <QTranslator>
#include <exception>
#include <new>

namespace {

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
    // The sizes are those the build put in the resources (quillory-SIZE.png).
    QIcon icon;
    const QDir icons(QStringLiteral(":/icons"));
    // Picked by name here: a name filter would load the regular expression
    // engine for this alone.
    for (const QString& name : icons.entryList(QDir::Files)) {
        if (!name.startsWith(QLatin1StringView("quillory-")) ||
            !name.endsWith(QLatin1StringView(".png")))
            continue;
        const int size = QStringView(name).mid(9).chopped(4).toInt();
        icon.addFile(icons.filePath(name), QSize(size, size));
    }
    setWindowIcon(icon);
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
