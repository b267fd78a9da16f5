/*
 * Runs the window for adding a MUD: the player's texts are checked by CheckNewMud, and only when
 * it has no objection are the settings, the list, its file and the MUD's folder changed, in that
 * order. A refusal leaves the window open with the texts in it. The window also holds a callback
 * from whoever opened it, which passTurnBack runs while the toolbar is off.
 */
#include "config/frmAddMud.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "app/OneLineBox.h"
#include "app/Twips.h"
#include "config/Convert.h"
#include "config/FileHandler.h"
#include "config/MudListFile.h"
#include "config/MudListModel.h"
#include "config/ServerSettings.h"

#include <QCheckBox>
#include <algorithm>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

bool blank(const QString &t)
{
    return t.isEmpty() || t == QStringLiteral(" ");
}
}

frmAddMud &frmAddMud::Instance()
{
    return WindowInstance<frmAddMud>();
}

frmAddMud *frmAddMud::Existing()
{
    return WindowSlot<frmAddMud>();
}

frmAddMud::frmAddMud() : QWidget(DialogFrame::Owner(), Qt::Dialog)
{
    setWindowTitle(QStringLiteral("Add Mud"));
    resize(Twips::ToPixels(4725), Twips::ToPixels(2955));

    txtName = new QLineEdit(this);
    txtAddress = new QLineEdit(this);
    txtPort = new QLineEdit(this);
    txtName->setAccessibleName(QStringLiteral("Mud Name"));
    txtAddress->setAccessibleName(QStringLiteral("Address"));
    txtPort->setAccessibleName(QStringLiteral("Port"));
    chkModern = new QCheckBox(QStringLiteral("Modern server (CR LF, ANSI colours, UTF-8)"), this);
    chkSecure = new QCheckBox(QStringLiteral("Secure connection (TLS)"), this);
    cmdAdd = new QPushButton(QStringLiteral("Add"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdAdd->setDefault(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Mud Name"), this), 0, 0);
    grid->addWidget(txtName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Address"), this), 1, 0);
    grid->addWidget(txtAddress, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Port"), this), 2, 0);
    grid->addWidget(txtPort, 2, 1);
    grid->addWidget(chkModern, 3, 0, 1, 2);
    grid->addWidget(chkSecure, 4, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 5, 0, 1, 2);

    connect(cmdAdd, &QPushButton::clicked, this, &frmAddMud::cmdAdd_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAddMud::cmdCancel_Click);
}

void frmAddMud::Open(std::function<void()> turnBack)
{
    // Opening the window again while it is open keeps the first caller's callback; the new one is
    // dropped and the window is just opened and focused again.
    if (!m_frame.IsOpen())
        m_turnBack = std::move(turnBack);
    m_frame.Open();
    txtName->setFocus();
}

void frmAddMud::Form_Load()
{
    // The fields are emptied so that nothing typed for an earlier MUD shows up for the next.
    txtName->clear();
    txtAddress->clear();
    txtPort->clear();
    // A MUD added today most likely wants standard line ends, colours and UTF-8.
    chkModern->setChecked(true);
    chkSecure->setChecked(false);
}

// Returns the text of the first objection, or an empty text when all three values will do. It uses
// only its arguments and changes nothing.
QString frmAddMud::CheckNewMud(const QString &name, const QString &address, const QString &port)
{
    // The name is also a folder name; and muds.lst holds one value a line, so a line break in a name
    // would stop every later start.
    if (!FileHandler::ValidMudName(name))
        return QStringLiteral("Mud name invalid");
    // The address also takes one line of muds.lst, so a line break in it would push the following
    // values out of place.
    if (blank(address) || OneLineBox::HasControl(address))
        return QStringLiteral("Mud Address Invalid");
    if (blank(port))
        return QStringLiteral("Mud Port Invalid");
    // Stricter than loading the list, where a number that is no port is let through; cmdAdd_Click
    // relies on this test when it takes the port's value without asking again.
    if (!Convert::ToPort(port))
        return QStringLiteral("Port Not Valid");
    return QString();
}

void frmAddMud::cmdAdd_Click()
{
    const QString name = txtName->text();
    const QString address = txtAddress->text();
    const QString port = txtPort->text();
    const QString refusal = CheckNewMud(name, address, port);
    if (!refusal.isEmpty()) {
        Globals::ShowMessage(refusal);
        return;
    }
    ApplicationState &s = App();
    // The choice is kept by name: stored either way for a new name, so that a MUD once kept under it
    // passes nothing on, but an unchecked box leaves a listed MUD of the same name as it is.
    const bool listed = std::any_of(s.MudList.cbegin(), s.MudList.cend(), [&](const MudEntry &m) { return m.Name == name; });
    // A new name stores "True" or "False" as the box says. For a listed name a ticked box stores
    // "True", which then holds for the older entry too, and an unticked one stores nothing.
    if (chkModern->isChecked() || !listed)
        ModernServer::SetModern(name, chkModern->isChecked());
    if (chkSecure->isChecked() || !listed)
        SecureServer::SetSecure(name, chkSecure->isChecked());
    MudEntry e;
    e.Name = name;
    e.Address = address;
    e.Port = *Convert::ToPort(port);
    // The settings are already stored when this makes the new entry the current MUD. The file is
    // written after it, because SaveMudList writes what is in the list.
    MudListModel::Instance().Add(e);
    MudListFile::SaveMudList();
    FileHandler::MakeMudFolder(name);
    close();
}

void frmAddMud::cmdCancel_Click()
{
    close();
}

bool frmAddMud::passTurnBack()
{
    // False means that nothing was run and the caller has to go on by itself. The callback is
    // tested because calling an empty std::function throws.
    if (App().ToolbarEnabled || !m_turnBack)
        return false;
    m_turnBack();
    return true;
}
