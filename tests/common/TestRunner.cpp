#include "TestRunner.h"

#include "extras/SanitizerDefaults.h"

#include <QApplication>
#include <QTest>
#include <memory>

namespace TestRunner {
std::vector<std::function<QObject *()>> &Factories()
{
    static std::vector<std::function<QObject *()>> f;
    return f;
}
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int failed = 0;
    for (auto &make : TestRunner::Factories()) {
        std::unique_ptr<QObject> test(make());
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
