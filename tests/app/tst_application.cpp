// The application object: its names, and an error escaping an event handler
// is shown in the error box while the program goes on.

#include "app/TApplication.h"
#include "platform/MessageBox.h"

#include <QTest>
#include <QTimer>
#include <stdexcept>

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
    void notify_errorInHandlerIsReportedAndLoopGoesOn() {
        MessageBox::setScripted(true);
        Thrower thrower;
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Error);
        QCOMPARE(MessageBox::shown().first().text, QStringLiteral("打开失败"));

        // The event loop still runs.
        bool ran = false;
        QTimer::singleShot(0, this, [&] { ran = true; });
        QTRY_VERIFY(ran);
    }

    void names_displayNameIsTheChineseProductName() {
        // Dialogs, the task bar and the desktop's window list show this name.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("羽页电子书阅读器"));
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    TestApplication tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_application.moc"
