// The runner's own check: a class that skips itself in its initTestCase leaves Qt Test skipping
// every class after it in the process. The runner must count the class after it as failed, so this
// executable fails (tests/runner/Expect.cmake checks that it does, and why).
#include "TestRunner.h"

#include <QTest>

class SkipsInInitTestCase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QSKIP("skips the whole class"); }
    void neverRuns() {}
};

class RunsAfterTheSkip : public QObject {
    Q_OBJECT
private slots:
    void passes() { QVERIFY(true); }
};

TW_REGISTER_TEST(SkipsInInitTestCase)
TW_REGISTER_TEST(RunsAfterTheSkip)
#include "SkippedClassTest.moc"
