/*
 * A test class whose only slot has an empty body, so running it checks nothing.
 */
#include "support/TestMain.h"
class T : public QObject {
    Q_OBJECT
private slots:
    void placeholder() {}
};
QUILLORY_TEST_MAIN(T)
#include "tst_settingsstore.moc"
