/*
 * Declares an empty QObject class, T, with no test slots, and hands it to QUILLORY_TEST_MAIN.
 */
#include "support/TestMain.h"
class T : public QObject { Q_OBJECT };
QUILLORY_TEST_MAIN(T)
#include "tst_readtext.moc"
