// The application object: its names, its style's icons, and an error
// escaping an event handler is shown in the error box while the program goes
// on.

#include "app/Application.h"
#include "platform/FileDialogs.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "support/ReaderFixtures.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <stdexcept>

namespace {

// Runs the application-wide checks against one Application built in main. Before QTest runs the
// slots, main forces the offscreen platform unless another is chosen, points XDG_DATA_HOME at a
// temporary folder, installs the fonts and scripts message boxes. The slots share the global
// application, its style and its style sheet. texts gathers the captions of a menu's actions for
// substring searches, and Thrower supplies an event handler that throws.
QStringList texts(const QList<QAction*>& actions) {
    QStringList result;
    for (const QAction* a : actions)
        result << a->text();
    return result;
}

} // namespace

// Lets an exception escape event delivery: a QEvent::User event throws std::runtime_error with the
// text the notify check expects in the error box, and every other event goes to QObject::event.
class Thrower : public QObject {
protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw std::runtime_error("打开失败");
        return QObject::event(e);
    }
};

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    // First, while nothing else has read a picture: a reader who never
    // opens one has no use for Qt's image plug-ins, a megabyte and more with
    // their libraries.
    void start_windowAndPageShowWithoutImagePlugins() {
        // Linux lists the process's mapped files here; it is read only after the page paints, so
        // it shows the libraries loaded by then, and systems without it skip.
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            QSKIP("this system does not list a process's mappings");
        QTemporaryDir folder;
        const QString book = folder.filePath(QStringLiteral("书.txt"));
        QFile f(book);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("第一回\n天下大势，分久必合，合久必分。\n").repeated(200).toUtf8());
        f.close();
        ReaderData data;
        MainWindow reader(data, {QStringLiteral("quillory")});
        QVERIFY(startShown(reader));
        QVERIFY(part<BookSession>(reader)->openChosen(book));
        ReadingView* view = part<ReadingView>(reader);
        QVERIFY(view->isActive());
        // repaint paints at once instead of queueing, so drawing the page happens before the
        // mappings are read.
        view->repaint();
        QStringList plugins;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            // A mapping under an imageformats folder is a loaded image plug-in; any found are
            // listed in the failure message.
            if (line.contains("/imageformats/"))
                plugins << QString::fromLocal8Bit(line);
        }
        QVERIFY2(plugins.isEmpty(), qPrintable(plugins.join(QLatin1Char('\n'))));
    }

    void icons_thoseOfTheBaseStyleInBothDirections() {
        const auto* style = qobject_cast<const QProxyStyle*>(QApplication::style());
        QVERIFY(style);
        QStyleOption rightToLeft;
        rightToLeft.direction = Qt::RightToLeft;
        // Each standard pixmap up to SP_TabCloseButton is checked with no option and with a
        // right-to-left one, at 16, 24, 32 and 48 pixels: eight image comparisons per icon.
        for (int k = 0; k <= int(QStyle::SP_TabCloseButton); ++k) {
            const auto icon = static_cast<QStyle::StandardPixmap>(k);
            for (const QStyleOption* option : {static_cast<const QStyleOption*>(nullptr),
                                               static_cast<const QStyleOption*>(&rightToLeft)}) {
                const QIcon ours = style->standardIcon(icon, option);
                const QIcon base = style->baseStyle()->standardIcon(icon, option);
                for (int size : {16, 24, 32, 48})
                    QVERIFY2(ours.pixmap(size).toImage() == base.pixmap(size).toImage(),
                             qPrintable(
                                 QStringLiteral("icon %1, size %2%3")
                                     .arg(k)
                                     .arg(size)
                                     .arg(option ? QStringLiteral(", right to left") : QString())));
            }
        }
    }

    void notify_errorInHandlerIsReportedAndLoopGoesOn() {
        MessageBox::setScripted(true);
        Thrower thrower;
        // Posting queues the event and processEvents delivers it, so the throw happens inside the
        // application's event dispatch, not in this test's own call.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Error);
        QCOMPARE(MessageBox::shown().first().text, QStringLiteral("打开失败"));

        // The event loop still runs.
        bool ran = false;
        // A zero-delay timer fires only from a working loop; QTRY_VERIFY spins the loop until the
        // lambda sets ran, and times out if nothing is dispatched.
        QTimer::singleShot(0, this, [&] { ran = true; });
        QTRY_VERIFY(ran);
    }

    void toolTips_showAtOnceUnderASkin() {
        // Skins set a style sheet over the application's style: the hint
        // still comes from it.
        qApp->setStyleSheet(QStringLiteral("QLineEdit { color: red; }"));
        QLineEdit widget;
        // 0 means no delay before a tool tip shows, read through the widget's style, which the
        // sheet now governs.
        QCOMPARE(widget.style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, &widget), 0);
        // Clearing the sheet keeps the red text out of later slots, which share qApp.
        qApp->setStyleSheet(QString());
    }

    void names_displayNameIsTheChineseProductName() {
        // Dialogs, the task bar and the desktop's window list show this name.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("羽页电子书阅读器"));
    }

    void icon_everyWindowHasTheProgramIconInEverySize() {
        const QIcon icon = QApplication::windowIcon();
        // availableSizes lists only sizes the icon holds, so each listed size must be supplied.
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                     qPrintable(QString::number(size)));
        QWidget window;
        // An equal cache key shows a new window carries the application icon itself.
        QCOMPARE(window.windowIcon().cacheKey(), icon.cacheKey());
    }

    // Qt's own dialogs and menus speak Chinese whatever the system's language
    // (the tests run under LANG=C).
    void chinese_openDialogButtonsAndFilterAsWritten() {
        OpenFileDialog chooser;
        chooser.title = QStringLiteral("打开文件");
        chooser.filters = {{QStringLiteral("文本文件(*.txt)"), {QStringLiteral("*.txt")}},
                           {QStringLiteral("所有文件(*.*)"), {QStringLiteral("*")}}};
        const std::unique_ptr<QFileDialog> dialog = chooser.createDialog(nullptr);
        // The widget dialog is forced so its button box and its combo named fileTypeCombo exist as
        // children findChild can reach.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("打开文件"));

        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QStringList captions;
        for (QAbstractButton* b : buttons->buttons())
            captions << b->text();
        // filter matches substrings, so a caption need only contain the word; exactly one button
        // must, and the joined captions show on failure.
        QVERIFY2(captions.filter(QStringLiteral("打开")).size() == 1,
                 qPrintable(captions.join('|')));
        QVERIFY2(captions.filter(QStringLiteral("取消")).size() == 1,
                 qPrintable(captions.join('|')));

        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        QStringList filters;
        for (int i = 0; i < types->count(); ++i)
            filters << types->itemText(i);
        QCOMPARE(filters, (QStringList{"文本文件(*.txt)", "所有文件(*.*)"}));
    }

    void chinese_lineEditMenuAndMessageBoxButtons() {
        QLineEdit edit(QStringLiteral("第一章"));
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        const QStringList items = texts(menu->actions());
        // Substring matching lets mnemonic markers and shortcut text around each word pass; each
        // word must occur in exactly one item.
        for (const char* item : {"撤消", "剪切", "复制", "粘贴"})
            QVERIFY2(items.filter(QString::fromUtf8(item)).size() == 1,
                     qPrintable(items.join('|')));

        QMessageBox box(QMessageBox::Question, QStringLiteral("确认"), QStringLiteral("是否继续？"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
        QVERIFY(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
        QVERIFY(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
        QVERIFY(box.button(QMessageBox::Ok)->text().startsWith(QStringLiteral("确定")));
    }
};

int main(int argc, char** argv) {
    // offscreen is only a default, so a run that sets QT_QPA_PLATFORM keeps its own platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dataHome;
    // Set before the Application exists, so XDG data paths resolve inside a folder removed when
    // dataHome is destroyed after qExec returns.
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    Application app(argc, argv);
    Fonts::install();
    MessageBox::setScripted(true);
    TestApplication tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_application.moc"
