/*
 * Registers one test that always passes, without using any application code.
 */
#include "TestRunner.h"
#include <QTest>
class SmokeTest : public QObject { Q_OBJECT private slots: void ok() { QVERIFY(true); } };
TW_REGISTER_TEST(SmokeTest)
#include "SmokeTest.moc"
