#include "TestRunner.h"

#include "extras/SanitizerDefaults.h"

#include <QApplication>
#include <QFile>
#include <QMetaMethod>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <cstdio>
#include <memory>

namespace TestRunner {
std::vector<std::function<QObject *()>> &Factories()
{
    static std::vector<std::function<QObject *()>> f;
    return f;
}
}

namespace {

// The test functions Qt Test runs of a class: its private slots without arguments, less the set-up
// and clean-up functions and the data functions.
int testFunctionCount(const QObject *test)
{
    const QMetaObject *mo = test->metaObject();
    int n = 0;
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        const QByteArray name = m.name();
        if (m.methodType() != QMetaMethod::Slot || m.access() != QMetaMethod::Private || m.parameterCount() != 0)
            continue;
        if (name.endsWith("_data") || name == "initTestCase" || name == "cleanupTestCase" || name == "init" ||
            name == "cleanup")
            continue;
        ++n;
    }
    return n;
}

struct Ran {
    int functions = 0;         // test functions that ran, set-up and clean-up left out
    bool skippedWhole = false;  // the class skipped itself in its initTestCase
};

// What the XML log of one class says ran.
Ran readLog(const QString &path)
{
    Ran ran;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ran;
    QXmlStreamReader xml(&file);
    QString function;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("TestFunction")) {
            function = xml.attributes().value(QLatin1String("name")).toString();
            if (function != QLatin1String("initTestCase") && function != QLatin1String("cleanupTestCase"))
                ++ran.functions;
        } else if (xml.name() == QLatin1String("Incident") && function == QLatin1String("initTestCase") &&
                   xml.attributes().value(QLatin1String("type")) == QLatin1String("skip")) {
            ran.skippedWhole = true;
        }
    }
    return ran;
}

}

// Runs every registered class. Qt Test keeps a skip from a class's initTestCase for the classes after
// it in the same process, which then run nothing and report no failure; so each class's own log is
// read, and a class that ran none of its test functions without skipping itself counts as failed.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args;
    bool ownOutput = false;
    for (int i = 0; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
        ownOutput = ownOutput || args.last() == QLatin1String("-o");
    }
    QTemporaryDir logs;
    int failed = 0;
    int index = 0;
    for (auto &make : TestRunner::Factories()) {
        std::unique_ptr<QObject> test(make());
        const QString log = logs.filePath(QStringLiteral("%1.xml").arg(index++));
        QStringList run = args;
        if (!ownOutput)
            run << QStringLiteral("-o") << QStringLiteral("-,txt");
        run << QStringLiteral("-o") << log + QStringLiteral(",xml");
        failed += QTest::qExec(test.get(), run);
        const int expected = testFunctionCount(test.get());
        const Ran ran = readLog(log);
        if (expected > 0 && ran.functions == 0 && !ran.skippedWhole) {
            std::fprintf(stderr, "FAIL!  : %s ran none of its %d test functions (a class before it skipped in its initTestCase?)\n",
                         test->metaObject()->className(), expected);
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
