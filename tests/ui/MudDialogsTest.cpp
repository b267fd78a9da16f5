/*
 * Drives the add dialog, the "Muds" dialog and the main window's own selector and menu items as a
 * user would, then checks the effects in the MUD list in memory, in Data/muds.lst, in the settings
 * store and in the widgets. A test builds the fixture, prepares settings or extra entries, opens
 * the main window and only then works the dialogs. With the toolbar shown the add dialog is
 * reached from its New button; with it hidden, the "Muds" dialog takes over choosing, adding and
 * deleting. Messages and questions go to sinks instead of real boxes, except where the box itself
 * is under test.
 */
#include "../shell/MainFixture.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "app/Globals.h"
#include "config/MRegistry.h"
#include "config/MudListFile.h"
#include "config/ServerSettings.h"
#include "config/frmAddMud.h"
#include "config/frmConnect.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>

// The fixture starts with one MUD at index 0, named Tarnwyck with port 1234, so the first one a
// test adds is at index 1 and a refused addition leaves a list of size 1.
class MudDialogsTest : public QObject {
    Q_OBJECT

    static void hideToolbar()
    {
        // Call this after the fixture is built and before open(), so that the main window comes up
        // with the toolbar hidden.
        MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Windows"), QStringLiteral("tbar"), QStringLiteral("1"));
    }
    // Either part being enabled counts as enabled, because a hidden toolbar strip may itself be
    // disabled while the menus work. The negated check is therefore the strict one: it proves that
    // both are disabled.
    static bool frameEnabled(frmMain &m) { return m.picTool->isEnabled() || m.mnuFile->menuAction()->isEnabled(); }
    // Sets the three text fields only. The check boxes keep their state, so a test that cares
    // about them sets them itself before clicking Add.
    static void fill(frmAddMud &d, const QString &name, const QString &address, const QString &port)
    {
        d.txtName->setText(name);
        d.txtAddress->setText(address);
        d.txtPort->setText(port);
    }

private slots:
    void addChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        // An empty message marks a row that must be accepted, and "stored" is then the port
        // expected in the list. For refused rows "stored" is not looked at.
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("stored");
        QTest::newRow("empty name") << "" << "h" << "23" << "Mud name invalid" << 0;
        QTest::newRow("space as name") << " " << "h" << "23" << "Mud name invalid" << 0;
        // The name also becomes a folder, as addFromTheToolbar shows, so separators, a colon and
        // ".." cannot be part of it.
        QTest::newRow("name with /") << "a/b" << "h" << "23" << "Mud name invalid" << 0;
        QTest::newRow("name with \\") << "a\\b" << "h" << "23" << "Mud name invalid" << 0;
        QTest::newRow("name with :") << "c:x" << "h" << "23" << "Mud name invalid" << 0;
        QTest::newRow("name ..") << ".." << "h" << "23" << "Mud name invalid" << 0;
        // All three fields are bad here but just the name is reported: the checks run in the order
        // name, address, port and stop at the first failure.
        QTest::newRow("name first") << "" << "" << "" << "Mud name invalid" << 0;
        // muds.lst holds one value a line.
        QTest::newRow("name with a line break") << "Dragon\nRealm" << "h" << "23" << "Mud name invalid" << 0;
        QTest::newRow("name with CR") << "Dragon\r" << "h" << "23" << "Mud name invalid" << 0;
        QTest::newRow("name with a tab") << "a\tb" << "h" << "23" << "Mud name invalid" << 0;
        QTest::newRow("address with a line break") << "x" << "h\r\nost" << "23" << "Mud Address Invalid" << 0;
        // The escape has to end the literal, since hex digits following it would be read as part
        // of the same character.
        QTest::newRow("address with a control character") << "x" << "h\x01" << "23" << "Mud Address Invalid" << 0;
        QTest::newRow("empty address") << "x" << "" << "23" << "Mud Address Invalid" << 0;
        // The port is empty too, yet the address is what gets reported, which fixes the order of
        // these two checks.
        QTest::newRow("space as address") << "x" << " " << "" << "Mud Address Invalid" << 0;
        QTest::newRow("empty port") << "x" << "h" << "" << "Mud Port Invalid" << 0;
        QTest::newRow("space as port") << "x" << "h" << " " << "Mud Port Invalid" << 0;
        // A port that is empty or a single space gets "Mud Port Invalid"; text that is there but
        // gives no number from 1 to 65535 gets "Port Not Valid".
        QTest::newRow("port abc") << "x" << "h" << "abc" << "Port Not Valid" << 0;
        QTest::newRow("port 0") << "x" << "h" << "0" << "Port Not Valid" << 0;
        QTest::newRow("negative port") << "x" << "h" << "-1" << "Port Not Valid" << 0;
        QTest::newRow("port above 65535") << "x" << "h" << "65536" << "Port Not Valid" << 0;
        // 32768 is one more than a signed 16-bit number can hold. It must be accepted and come
        // back as the same positive number, as must 65535, while 65536 is refused above.
        QTest::newRow("port above 32767") << "x" << "h" << "32768" << "" << 32768;
        QTest::newRow("highest port") << "x" << "h" << "65535" << "" << 65535;
        QTest::newRow("port with space") << "x" << "h" << " 23" << "" << 23;
        // A single space is refused as a name or an address, but two spaces are accepted: the
        // check does not trim the text.
        QTest::newRow("two spaces pass") << "  " << "  " << "23" << "" << 23;
        // The port may be written in hexadecimal with the prefix &H: 17 is 1 * 16 + 7 = 23.
        QTest::newRow("hex port") << "x" << "h" << "&H17" << "" << 23;
    }
    void addChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, message);
        QFETCH(int, stored);
        MainFixture f;
        f.open();
        frmAddMud &d = frmAddMud::Instance();
        d.Open();
        fill(d, name, address, port);
        d.cmdAdd->click();
        // An accepted entry closes the dialog without a message. A refused one gives exactly one
        // message, adds nothing and leaves the dialog open so that the entry can be corrected.
        if (message.isEmpty()) {
            QVERIFY(f.app.messages.isEmpty());
            QCOMPARE(App().MudList.size(), 2);
            QCOMPARE(int(App().MudList[1].Port), stored);
            QVERIFY(d.isHidden());
        } else {
            QCOMPARE(f.app.messages, QStringList{message});
            QCOMPARE(App().MudList.size(), 1);
            QVERIFY(d.isVisible());
        }
    }

    // A MUD on a port above 32767 goes through the dialog, the file and a restart, and is played.
    void highPortAddedSavedLoadedAndConnected()
    {
        MainFixture f;
        QTcpServer server;
        // Tries ports from 40000 up until one is free. Letting the system choose would not
        // guarantee a port above 32767, which is the point of this test.
        for (quint16 p = 40000; p < 40100 && !server.isListening(); ++p)
            server.listen(QHostAddress::LocalHost, p);
        QVERIFY(server.isListening());
        const QString port = QString::number(server.serverPort());
        frmMain &m = f.open();
        m.cmdNew->click();
        fill(frmAddMud::Instance(), QStringLiteral("High"), QStringLiteral("127.0.0.1"), port);
        frmAddMud::Instance().cmdAdd->click();
        QVERIFY(f.app.messages.isEmpty());
        // The line breaks on both sides make the whole line match, so a longer number that merely
        // begins with these digits would not pass.
        QVERIFY(f.app.read(QStringLiteral("Data/muds.lst")).contains(("\r\nPort=" + port + "\r\n").toLatin1()));
        QCOMPARE(m.lblPort->text(), port);

        // These two calls stand for the restart. A count of 2 afterwards shows that the entries
        // read from the file are not added to those that were in memory before.
        PrepareApplication();
        MudListFile::LoadMudList();
        QVERIFY(f.app.messages.isEmpty());
        QCOMPARE(App().MudList.size(), 2);
        QCOMPARE(App().MudList[1].Port, server.serverPort());
        // Selects the reloaded entry directly, so that Connect uses the port that has been through
        // the file.
        App().CurrentMud = 1;
        m.cmdConn->click();
        QVERIFY(server.waitForNewConnection(5000));
        // The server can see the connection before the client's socket has reported it. The
        // client's side needs the event loop to run, so this check retries where a plain one could
        // fail.
        QTRY_VERIFY(Sessions::Current().IsConnected);
        QCOMPARE(m.PanelText(1), QStringLiteral("Connected to: High"));
    }

    // "Modern server" starts checked for every new MUD and is kept per MUD; the Configuration
    // menu's "Modern Server" shows the current MUD's choice and changes it.
    void modernServerChoice()
    {
        MainFixture f;
        frmMain &m = f.open();
        // Adds one MUD through the dialog. The check box is examined before it is changed, so each
        // call also proves that the previous MUD's choice did not carry over to the new one.
        auto add = [&](const QString &name, bool modern) {
            m.cmdNew->click();
            frmAddMud &d = frmAddMud::Instance();
            QVERIFY(d.chkModern->isChecked());
            QCOMPARE(d.chkModern->text(), QStringLiteral("Modern server (CR LF, ANSI colours, UTF-8)"));
            fill(d, name, QStringLiteral("h"), QStringLiteral("23"));
            d.chkModern->setChecked(modern);
            d.cmdAdd->click();
            QVERIFY(d.isHidden());
        };
        add(QStringLiteral("Mux"), true);
        QVERIFY(m.mnuModern->isChecked());  // the MUD just added
        add(QStringLiteral("Diku"), false);
        QCOMPARE(MRegistry::GetSetting("TWClient", "Modern", "Mux", "<none>"), QStringLiteral("True"));
        QCOMPARE(MRegistry::GetSetting("TWClient", "Modern", "Diku", "<none>"), QStringLiteral("False"));
        QCOMPARE(MRegistry::GetSetting("TWClient", "Modern", "Tarnwyck", "<none>"), QStringLiteral("<none>"));
        // A second MUD of a listed name, left unchecked, does not take the first one's choice away.
        add(QStringLiteral("Mux"), false);
        // The choice is stored under the MUD's name, so both entries called Mux share one value.
        // The list is now Tarnwyck, Mux, Diku, Mux, at indexes 0 to 3.
        QCOMPARE(MRegistry::GetSetting("TWClient", "Modern", "Mux", "<none>"), QStringLiteral("True"));
        m.SelectMud(0);

        QCOMPARE(m.mnuModern->text(), QStringLiteral("M&odern Server"));
        QVERIFY(m.mnuModern->isCheckable());
        QVERIFY(!m.mnuModern->isChecked());
        m.SelectMud(1);
        QVERIFY(m.mnuModern->isChecked());
        // Triggering the item flips the choice of the selected MUD and stores it at once: Mux goes
        // from True to False.
        m.mnuModern->trigger();
        QVERIFY(!m.mnuModern->isChecked());
        QCOMPARE(MRegistry::GetSetting("TWClient", "Modern", "Mux", "<none>"), QStringLiteral("False"));
        m.SelectMud(0);
        QVERIFY(!m.mnuModern->isChecked());
        m.mnuModern->trigger();
        QVERIFY(m.mnuModern->isChecked());
        QCOMPARE(MRegistry::GetSetting("TWClient", "Modern", "Tarnwyck", "<none>"), QStringLiteral("True"));
        // Index 2 is Diku, added unchecked. The changes made for Mux and Tarnwyck must not have
        // touched it.
        m.SelectMud(2);
        QVERIFY(!m.mnuModern->isChecked());
    }

    // "Secure connection (TLS)" starts unchecked for every new MUD and is kept per MUD in the settings
    // store, not in muds.lst; the Configuration menu's item shows the current MUD's choice and changes it.
    void secureConnectionChoice()
    {
        MainFixture f;
        frmMain &m = f.open();
        // Like the helper in modernServerChoice, but the box must start cleared each time, even
        // right after a MUD that was added with it checked.
        auto add = [&](const QString &name, bool secure) {
            m.cmdNew->click();
            frmAddMud &d = frmAddMud::Instance();
            QVERIFY(!d.chkSecure->isChecked());
            QCOMPARE(d.chkSecure->text(), QStringLiteral("Secure connection (TLS)"));
            fill(d, name, QStringLiteral("h"), QStringLiteral("4000"));
            d.chkSecure->setChecked(secure);
            d.cmdAdd->click();
            QVERIFY(d.isHidden());
        };
        add(QStringLiteral("Safe"), true);
        QVERIFY(m.mnuSecure->isChecked());  // the MUD just added
        add(QStringLiteral("Open"), false);
        // The menu item follows the MUD just added, so adding a plain one after the secure one
        // clears the mark.
        QVERIFY(!m.mnuSecure->isChecked());
        QCOMPARE(MRegistry::GetSetting("TWClient", "TLS", "Safe", "<none>"), QStringLiteral("True"));
        QCOMPARE(MRegistry::GetSetting("TWClient", "TLS", "Open", "<none>"), QStringLiteral("False"));
        QCOMPARE(MRegistry::GetSetting("TWClient", "TLS", "Tarnwyck", "<none>"), QStringLiteral("<none>"));
        QFile list(f.app.path(QStringLiteral("Data/muds.lst")));
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QByteArray lines = list.readAll();
        // The secure MUD's entry is written as the plain one's: the list's format is unchanged.
        const QByteArray entry = "[Mud]\r\nMud=%1\r\nAddy=h\r\nPort=4000\r\nSndD=False\r\nSndM=False\r\nMsp=False\r\n"
                                 "SndW=False\r\n";
        // replace() changes the array it is called on, so each entry is filled in on its own copy
        // of the template. Matching the end of the file also pins the order of the two entries and
        // the closing line.
        QVERIFY2(lines.endsWith(QByteArray(entry).replace("%1", "Safe") + QByteArray(entry).replace("%1", "Open") + "[End]\r\n"),
                 lines.constData());

        QCOMPARE(m.mnuSecure->text(), QStringLiteral("Sec&ure Connection (TLS)"));
        QVERIFY(m.mnuSecure->isCheckable());
        // Open was added last and is still the current MUD, so its stored value is the one that
        // turns from False to True.
        m.mnuSecure->trigger();
        QVERIFY(m.mnuSecure->isChecked());
        QCOMPARE(MRegistry::GetSetting("TWClient", "TLS", "Open", "<none>"), QStringLiteral("True"));
        m.SelectMud(0);
        QVERIFY(!m.mnuSecure->isChecked());
        // Every item of the menu has its own access key.
        QSet<QChar> keys;
        // The access key is the character after the ampersand, compared without regard to case:
        // "Sec&ure Connection (TLS)" gives u and "M&odern Server" gives o. Items without an
        // ampersand, such as separators, are passed over.
        for (QAction *a : m.Conf->actions()) {
            const qsizetype amp = a->text().indexOf(u'&');
            if (amp >= 0) {
                const QChar key = a->text().at(amp + 1).toLower();
                QVERIFY2(!keys.contains(key) || key == u'e', qPrintable(a->text()));  // Echo and Enable Toolbar share it of old
                keys.insert(key);
            }
        }
    }

    // With the toolbar hidden the current MUD comes from the "Muds" dialog.
    void modernServerFollowsTheMudsDialog()
    {
        MainFixture f;
        hideToolbar();
        // Put into the list directly and before open(), so that it is at index 1 while index 0 is
        // still the current MUD. The menu item must therefore start unchecked although Mux is
        // modern.
        App().MudList.append(MudEntry{QStringLiteral("Mux"), QStringLiteral("h"), 23});
        ModernServer::SetModern(QStringLiteral("Mux"), true);
        frmMain &m = f.open();
        QVERIFY(!m.mnuModern->isChecked());
        m.mnuADCmud->trigger();
        // Choosing in the dialog has to reach the main window's menu, whose mark now belongs to
        // Mux.
        frmConnect::Instance().SelectMud(1);
        frmConnect::Instance().cmdDone->click();
        QVERIFY(m.mnuModern->isChecked());
    }

    // A message box opens over the dialog whose check raised it.
    void messageBoxOverTheDialog()
    {
        MainFixture f;
        // Without a sink the message appears in a real box, which this test needs in order to
        // examine its owner and position.
        Globals::SetMessageSink({});
        frmMain &m = f.open();
        m.move(0, 0);
        m.cmdNew->click();
        frmAddMud &d = frmAddMud::Instance();
        // Puts the dialog in the lower right corner of the main window, so that a box centred on
        // the main window would be clearly away from the dialog's centre.
        d.move(m.geometry().right() - d.width(), m.geometry().bottom() - d.height());
        d.activateWindow();  // the user works in the dialog
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&d));
        fill(d, QStringLiteral("x"), QStringLiteral("h"), QStringLiteral("0"));
        QPointer<QWidget> owner;
        QString text;
        bool centred = false;
        // Queued before the click because the box runs its own event loop and click() does not
        // return until the box is closed. The timer fires inside that loop, notes what it sees and
        // presses OK.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            owner = box->parentWidget();
            text = box->text();
            // The horizontal and vertical distances between the two centres, added together, must
            // stay below 40 pixels; exact equality would depend on rounding and window frames.
            centred = (box->frameGeometry().center() - d.frameGeometry().center()).manhattanLength() < 40;
            box->button(QMessageBox::Ok)->click();
        });
        d.cmdAdd->click();
        // Checked after the box has gone, from the values the timer callback noted while it was
        // open.
        QCOMPARE(text, QStringLiteral("Port Not Valid"));
        QCOMPARE(owner.data(), static_cast<QWidget *>(&d));
        QVERIFY(centred);
    }

    // The full path of a successful addition: the frame is disabled while the dialog is open, and
    // afterwards the new MUD is in the list, selected, shown in the toolbar, saved in the file and
    // given its folder.
    void addFromTheToolbar()
    {
        MainFixture f;
        frmMain &m = f.open();
        m.cmdNew->click();
        frmAddMud &d = frmAddMud::Instance();
        QVERIFY(d.isVisible());
        QCOMPARE(d.windowTitle(), QStringLiteral("Add Mud"));
        QVERIFY(!frameEnabled(m));
        // A fractional port is rounded to the nearest whole number, so 4000.6 becomes 4001 in the
        // list, on the label and in the file. A space inside the name is allowed.
        fill(d, QStringLiteral("Dragon Realm"), QStringLiteral("dragon.example"), QStringLiteral("4000.6"));
        d.cmdAdd->click();
        QVERIFY(d.isHidden());
        QVERIFY(frameEnabled(m));
        QCOMPARE(App().MudList.size(), 2);
        const MudEntry &e = App().MudList[1];
        QCOMPARE(e.Name, QStringLiteral("Dragon Realm"));
        QCOMPARE(e.Address, QStringLiteral("dragon.example"));
        QCOMPARE(e.Port, quint16(4001));
        // The dialog offers none of these four options, and a new MUD starts with all of them off.
        QVERIFY(!e.Msp && !e.SndW && !e.SndM && !e.SndD);
        QCOMPARE(m.cboMud->count(), 2);
        QCOMPARE(m.cboMud->currentIndex(), 1);
        QCOMPARE(App().CurrentMud, qint16(1));
        QCOMPARE(m.lblAddress->text(), QStringLiteral("dragon.example"));
        QCOMPARE(m.lblPort->text(), QStringLiteral("4001"));
        QVERIFY(f.app.read(QStringLiteral("Data/muds.lst")).contains("Mud=Dragon Realm\r\nAddy=dragon.example\r\nPort=4001\r\n"));
        // Adding creates a folder named after the MUD with a "sounds" folder inside it.
        QVERIFY(QDir(f.app.path(QStringLiteral("Dragon Realm/sounds"))).exists());
    }

    // A folder that already bears the MUD's name does not prevent the addition, but it is left as
    // it is: no "sounds" folder is made inside it.
    void addWhenTheFolderExists()
    {
        MainFixture f;
        QDir().mkpath(f.app.path(QStringLiteral("Old")));
        f.open();
        frmAddMud &d = frmAddMud::Instance();
        d.Open();
        fill(d, QStringLiteral("Old"), QStringLiteral("h"), QStringLiteral("23"));
        d.cmdAdd->click();
        QCOMPARE(App().MudList.size(), 2);
        QVERIFY(!QDir(f.app.path(QStringLiteral("Old/sounds"))).exists());
    }

    // The fields hold values that Add would accept, so it is the Cancel button alone that keeps
    // the list at one entry. The frame must be enabled again as after an addition.
    void cancelChangesNothing()
    {
        MainFixture f;
        frmMain &m = f.open();
        m.cmdNew->click();
        frmAddMud &d = frmAddMud::Instance();
        fill(d, QStringLiteral("x"), QStringLiteral("h"), QStringLiteral("23"));
        d.cmdCancel->click();
        QVERIFY(d.isHidden());
        QVERIFY(frameEnabled(m));
        QCOMPARE(App().MudList.size(), 1);
        QCOMPARE(m.cboMud->count(), 1);
    }

    // Follows one session in the "Muds" dialog: it opens on the current MUD, changes the
    // selection, goes to the add dialog and back, and gives the frame back once it is closed
    // itself.
    void mudsDialog()
    {
        MainFixture f;
        hideToolbar();
        App().MudList.append(MudEntry{QStringLiteral("Second"), QStringLiteral("second.example"), 4242});
        frmMain &m = f.open();
        // Set before the dialog opens, which must start on this entry and not on the first one.
        App().CurrentMud = 1;
        m.mnuADCmud->trigger();
        frmConnect &c = frmConnect::Instance();
        QVERIFY(c.isVisible());
        QCOMPARE(c.windowTitle(), QStringLiteral("Muds"));
        QVERIFY(!frameEnabled(m));
        QVERIFY(!m.mnuMud->menuAction()->isEnabled());
        QCOMPARE(c.cboMud->count(), 2);
        QCOMPARE(c.cboMud->currentIndex(), 1);
        QCOMPARE(c.lblAddress->text(), QStringLiteral("second.example"));
        QCOMPARE(c.lblPort->text(), QStringLiteral("4242"));
        // A selection takes effect at once in App().CurrentMud, without waiting for Done.
        c.SelectMud(0);
        QCOMPARE(App().CurrentMud, qint16(0));
        QCOMPARE(c.lblPort->text(), QStringLiteral("1234"));

        // Adding goes through the add dialog and comes back here with the new MUD selected.
        c.cmdNew->click();
        frmAddMud &d = frmAddMud::Instance();
        QVERIFY(d.isVisible());
        // The two dialogs take turns: this one hides while the add dialog is open and returns on
        // both Add and Cancel, with the frame staying disabled in between.
        QVERIFY(c.isHidden());
        fill(d, QStringLiteral("Third"), QStringLiteral("third.example"), QStringLiteral("23"));
        d.cmdAdd->click();
        QVERIFY(d.isHidden());
        QVERIFY(c.isVisible());
        QVERIFY(!frameEnabled(m));  // still the dialog's turn
        QCOMPARE(c.cboMud->count(), 3);
        QCOMPARE(c.cboMud->currentIndex(), 2);
        QCOMPARE(App().CurrentMud, qint16(2));
        QCOMPARE(c.lblAddress->text(), QStringLiteral("third.example"));
        // Both selectors show the one list.
        QCOMPARE(m.cboMud->count(), 3);
        QCOMPARE(m.cboMud->itemText(2), QStringLiteral("Third"));

        // Cancelling the add dialog also brings the list back.
        c.cmdNew->click();
        frmAddMud::Instance().cmdCancel->click();
        QVERIFY(c.isVisible());

        c.cmdDone->click();
        QVERIFY(c.isHidden());
        QVERIFY(frameEnabled(m));
        QVERIFY(m.mnuMud->menuAction()->isEnabled());
    }

    // Covers the three outcomes of Delete: refused for the first entry, carried out after a "Yes"
    // for another, and ignored when nothing is selected.
    void deleteInTheMudsDialog()
    {
        MainFixture f;
        hideToolbar();
        // Gives the list One, Two and Three at indexes 1 to 3, behind the fixture's own entry at
        // 0. Two of the flags are set so that the test can see whether they move with their entry.
        for (const char *n : {"One", "Two", "Three"})
            App().MudList.append(MudEntry{QString::fromLatin1(n), QStringLiteral("h"), 23, false, true, false, true});
        frmMain &m = f.open();
        m.mnuADCmud->trigger();
        frmConnect &c = frmConnect::Instance();
        QStringList asked;
        // Answers every question with "Yes" and records its text, so the test can check both the
        // wording and how often the user was asked.
        Globals::SetInputSink([&](const QString &prompt) {
            asked << prompt;
            return QStringLiteral("Yes");
        });
        c.SelectMud(0);
        c.cmdDel->click();
        QCOMPARE(f.app.messages, QStringList{QStringLiteral("You cannot delete this mud")});
        QCOMPARE(App().MudList.size(), 4);

        c.SelectMud(2);
        c.cmdDel->click();
        // One recorded question in total also proves that the refused deletion of index 0 never
        // got as far as asking.
        QCOMPARE(asked, QStringList{QStringLiteral("Delete the MUD Two from the list?")});
        QCOMPARE(App().MudList.size(), 3);
        QCOMPARE(c.cboMud->count(), 3);
        QCOMPARE(c.cboMud->itemText(2), QStringLiteral("Three"));
        // Three moves from index 3 to 2 when Two is removed, and its flags must come along with
        // its name.
        QVERIFY(App().MudList[2].SndW && App().MudList[2].SndD);
        // After a deletion the selection returns to the first entry and not to a neighbour of the
        // deleted one, and the labels follow it.
        QCOMPARE(c.cboMud->currentIndex(), 0);
        QCOMPARE(App().CurrentMud, qint16(0));
        QCOMPARE(c.lblPort->text(), QStringLiteral("1234"));
        QVERIFY(!f.app.read(QStringLiteral("Data/muds.lst")).contains("Mud=Two"));
        // The hidden toolbar's selector shows the same list.
        QCOMPARE(m.cboMud->count(), 3);
        QCOMPARE(m.cboMud->itemText(1), QStringLiteral("One"));
        QCOMPARE(m.cboMud->itemText(2), QStringLiteral("Three"));

        // Nothing selected: nothing deleted.
        c.SelectMud(1);
        // Text typed into the selector that names no entry counts as no selection, although index
        // 1 was chosen just before.
        c.cboMud->setEditText(QStringLiteral("typed"));
        c.cmdDel->click();
        // The sink refers to the local list "asked", so it has to be removed before this function
        // returns.
        Globals::SetInputSink({});
        QCOMPARE(App().MudList.size(), 3);
        // Both counts are still 1, from the earlier steps: the last click neither gave a message
        // nor asked anything.
        QCOMPARE(f.app.messages.size(), 1);
        QCOMPARE(asked.size(), 1);
    }
};

TW_REGISTER_TEST(MudDialogsTest)
#include "MudDialogsTest.moc"
