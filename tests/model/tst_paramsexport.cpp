/*
 * Runs a QtTest class that declares no test slots.
 */
#include <QtTest>
class T : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(T)
#include "tst_paramsexport.moc"
