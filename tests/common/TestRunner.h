#pragma once
#include <QObject>
#include <functional>
#include <vector>

// Each test class registers itself; the folder's one executable runs them all.
namespace TestRunner {
std::vector<std::function<QObject *()>> &Factories();

template <class T>
struct Registrar {
    Registrar() { Factories().push_back([] { return new T; }); }
};
}

#define TW_REGISTER_TEST(Class) static TestRunner::Registrar<Class> s_registrar_##Class;
