/*
 * Checks the settings store, kept as one INI file for an application under the settings folder,
 * through its two sets of calls. SaveRegString and GetRegString throw a RegistryError with a code
 * and a message, while SaveSetting and GetSetting swallow the same failures and go on with the
 * default. errorOf turns a throw into a value, so that both sets can be compared within one test.
 * A TempApp comes first in each test, so that the store lives in its folder.
 */
#include "Fixtures.h"
#include "TestRunner.h"

#include "config/MRegistry.h"

#include <QDir>
#include <QSettings>
#include <QTest>

using namespace MRegistry;

namespace {
// The error a call throws, or code 0 when it throws none.
template <class F>
RegistryError errorOf(F f)
{
    // Only RegistryError is caught; another exception passes through and fails the test.
    try {
        f();
    } catch (const RegistryError &e) {
        return e;
    }
    // An expected error that never comes shows up as code 0 with an empty message when the caller
    // compares it.
    return {0, {}};
}
}

class MRegistryTest : public QObject {
    Q_OBJECT
private slots:
    void readBeforeWriteGivesTheDefaultAndCreatesNothing()
    {
        TempApp app;
        QCOMPARE(GetRegString("TWClient", "Windows", "tbar", "0"), QString("0"));
        QCOMPARE(GetSetting("TWClient", "Windows", "gWinState", "0"), QString("0"));
        // Neither kind of read may leave a file behind, so a missing setting stays missing.
        QVERIFY(QDir(app.path("settings")).isEmpty());
    }

    void writeAndReadBack_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("tbar 1") << "1";
        QTest::newRow("empty text") << "";
        // QSettings takes an unquoted comma in an INI file for a list separator, so this value
        // must come back as one string, outer spaces included.
        QTest::newRow("comma and spaces") << " Courier New, bold ";
        QTest::newRow("quotes and equals") << "a=\"b\"";
    }
    void writeAndReadBack()
    {
        QFETCH(QString, value);
        TempApp app;
        SaveRegString("TWClient", "Windows", "tbar", value);
        // The fallback differs from the stored values, so a stored empty text can be told from a
        // missing one.
        QCOMPARE(GetRegString("TWClient", "Windows", "tbar", "default"), value);
    }

    void namesTrimmedKeysExact()
    {
        TempApp app;
        SaveRegString("  TWClient ", " Windows  ", "gTop", "120");
        QCOMPARE(GetRegString("TWClient", "Windows", "gTop", "0"), QString("120"));
        // The key is not trimmed as the application and section names are, so " gTop" is another
        // key and gives the default.
        QCOMPARE(GetRegString("TWClient", "Windows", " gTop", "0"), QString("0"));
        QCOMPARE(GetRegString("TWClient", "windows", "gTop", "0"), QString("0"));
    }

    void emptyNamesFail_data()
    {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("message");
        // The names after the tested one are blank too, which fixes the order of the checks:
        // application, then section, then key.
        QTest::newRow("app") << " " << "" << "" << kErrAppNameEmpty << "AppName may not be empty";
        QTest::newRow("section") << "TWClient" << "  " << "" << kErrSectionEmpty << "Section may not be empty";
        QTest::newRow("key") << "TWClient" << "Windows" << "   " << kErrKeyEmpty << "Key may not be empty";
    }
    void emptyNamesFail()
    {
        QFETCH(QString, appName);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(quint32, code);
        QFETCH(QString, message);
        TempApp app;
        const RegistryError save = errorOf([&] { SaveRegString(appName, section, key, "v"); });
        QCOMPARE(save.code, code);
        QCOMPARE(save.message, message);
        const RegistryError get = errorOf([&] { GetRegString(appName, section, key, "d"); });
        QCOMPARE(get.code, code);
        QCOMPARE(get.message, message);
        // The failed save must not have created a store on its way to the error.
        QVERIFY(QDir(app.path("settings")).isEmpty());
        // The forgiving forms go on with the default.
        SaveSetting(appName, section, key, "v");
        QCOMPARE(GetSetting(appName, section, key, "d"), QString("d"));
    }

    void valueOfAnotherType()
    {
        TempApp app;
        SaveRegString("TWClient", "Windows", "other", "x");  // creates the file
        {
            // The block ends the life of this QSettings, whose destructor writes the list to disk
            // before the store is read again.
            QSettings raw(app.path("settings/TWClient.ini"), QSettings::IniFormat);
            raw.setValue("Windows/list", QStringList{"a", "b"});
        }
        const RegistryError e = errorOf([] { GetRegString("TWClient", "Windows", "list", "d"); });
        QCOMPARE(e.message, QString("Registry data not a string"));
        QCOMPARE(e.code, kErrSystemBase + 7);
        QCOMPARE(GetSetting("TWClient", "Windows", "list", "d"), QString("d"));
    }

    // A store that cannot be read gives the defaults and is told once, naming its file.
    void failedReadIsToldOnce()
    {
        TempApp app;
        // A folder cannot be opened as an INI file, and unlike missing permissions this also holds
        // for root.
        QDir().mkpath(app.path("settings/TWClient.ini"));  // a folder in the file's place
        QCOMPARE(GetSetting("TWClient", "Settings", "Name", "Courier"), QString("Courier"));
        QCOMPARE(GetSetting("TWClient", "Settings", "Font", "10"), QString("10"));
        // Two reads failed above, but only the first may report.
        QCOMPARE(app.messages.size(), 1);
        const QString prefix = "Could not read " + QDir::toNativeSeparators(app.path("settings/TWClient.ini")) + ": ";
        // The reason after the prefix comes from elsewhere, so only its presence is checked: more
        // than three characters.
        QVERIFY2(app.messages[0].startsWith(prefix) && app.messages[0].size() > prefix.size() + 3,
                 qPrintable(app.messages[0]));
    }

    void applicationsAreSeparateAndDeletable()
    {
        TempApp app;
        SaveSetting("RtbScrol", "WndProc", "WndProc", "42");
        SaveSetting("TWClient", "Windows", "gWinState", "2");
        QCOMPARE(GetSetting("RtbScrol", "WndProc", "WndProc", ""), QString("42"));
        DeleteSetting("RtbScrol");
        // The fallback is now "none", so neither the old "42" nor an empty text could pass for a
        // deleted value.
        QCOMPARE(GetSetting("RtbScrol", "WndProc", "WndProc", "none"), QString("none"));
        QCOMPARE(GetSetting("TWClient", "Windows", "gWinState", "0"), QString("2"));
    }
};

TW_REGISTER_TEST(MRegistryTest)
#include "MRegistryTest.moc"
