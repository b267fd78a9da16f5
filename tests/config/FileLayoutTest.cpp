#include "TestRunner.h"

#include "config/FileLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Which folders a program uses, from where it sits.
class FileLayoutTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString make(const QString &relative) const
    {
        const QString p = m_dir.path() + u'/' + relative;
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        return p;
    }

private slots:
    // A build tree or an unpacked folder keeps everything beside the program.
    void writableFolderIsPortable()
    {
        make(QStringLiteral("portable/twclient"));
        make(QStringLiteral("portable/twclient.hlp"));
        const QString program = m_dir.path() + QStringLiteral("/portable");
        const FileLayout::Choice c = FileLayout::Choose(program, m_dir.path() + QStringLiteral("/share"));
        QCOMPARE(c.kind, FileLayout::Kind::Portable);
        QCOMPARE(c.dataFolder, program);
        QCOMPARE(c.resourceFolder, program);
        QCOMPARE(c.libraryFolder, program);
        QCOMPARE(FileLayout::Describe(c), QStringLiteral("Files: beside the program, in ") + QDir::toNativeSeparators(program));
    }

    // An installed tree (its help in ../share/twclient) uses the user's data folder even where it
    // could write, as root can in /usr/bin; its own files come from the prefix.
    void installedTreeUsesTheUsersFolder()
    {
        make(QStringLiteral("usr/bin/twclient"));
        make(QStringLiteral("usr/share/twclient/twclient.hlp"));
        make(QStringLiteral("usr/lib/twclient/libtwbrowser.so"));
        const QString prefix = m_dir.path() + QStringLiteral("/usr");
        const QString dataHome = m_dir.path() + QStringLiteral("/home/.local/share");
        const FileLayout::Choice c = FileLayout::Choose(prefix + QStringLiteral("/bin/"), dataHome);
        QCOMPARE(c.kind, FileLayout::Kind::User);
        QCOMPARE(c.dataFolder, dataHome + QStringLiteral("/TWClient"));
        QCOMPARE(c.resourceFolder, prefix + QStringLiteral("/share/twclient"));
        QCOMPARE(c.libraryFolder, prefix + QStringLiteral("/lib/twclient"));
        QCOMPARE(FileLayout::Describe(c),
                 QStringLiteral("Files: in the user's data folder, ") + QDir::toNativeSeparators(c.dataFolder));
        QVERIFY(!QDir(c.dataFolder).exists());  // choosing makes nothing
    }

    // A portable folder the user cannot write: the files go to the user's folder, the help stays
    // beside the program.
    void readOnlyFolderUsesTheUsersFolder()
    {
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders; the installed program's test runs it as another user");
        make(QStringLiteral("locked/twclient"));
        make(QStringLiteral("locked/twclient.hlp"));
        const QString program = m_dir.path() + QStringLiteral("/locked");
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
        const FileLayout::Choice c = FileLayout::Choose(program, m_dir.path() + QStringLiteral("/share"));
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(c.kind, FileLayout::Kind::User);
        QCOMPARE(c.dataFolder, m_dir.path() + QStringLiteral("/share/TWClient"));
        QCOMPARE(c.resourceFolder, program);
    }
};

TW_REGISTER_TEST(FileLayoutTest)
#include "FileLayoutTest.moc"
