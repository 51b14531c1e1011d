#pragma once

// Entry point of every test program: headless, with a data folder of its
// own, message boxes, file dialogs and the browser scripted so that nothing
// waits and nothing is started.

#include "platform/FileDialogs.h"
#include "platform/FolderDialog.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/UrlOpener.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#define QUILLORY_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char** argv) {                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        QTemporaryDir dataHome;                                                                    \
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());                                   \
        if (qEnvironmentVariableIsEmpty("QUILLORY_NETWORK_LIBRARY"))                               \
            qputenv("QUILLORY_NETWORK_LIBRARY", QUILLORY_NETWORK_LIBRARY_FILE);                    \
        QApplication app(argc, argv);                                                              \
        Fonts::install();                                                                          \
        MessageBox::setScripted(true);                                                             \
        OpenFileDialog::setScripted(true);                                                         \
        SaveFileDialog::setScripted(true);                                                         \
        UrlOpener::setScripted(true);                                                              \
        FolderDialog::setScripted(true);                                                           \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// A file dialog's type as a failed comparison shows it: "caption|patterns".
inline char* toString(const FileFilter& filter) {
    return QTest::toString(filter.caption + u'|' + filter.patterns.join(u';'));
}

// A text of tests/data/, named relative to that folder.
inline QString testDataPath(const QString& relative) {
    return QStringLiteral(QUILLORY_TEST_DATA_DIR "/") + relative;
}
