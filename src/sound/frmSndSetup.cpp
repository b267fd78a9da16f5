/*
 * Shows and edits the sound options of the current MUD, with the MudEntry itself as the only
 * store. The constructor builds the boxes, and Form_Load fills them from the entry when the window
 * opens. From then on each click writes straight into the entry, so there is no apply step and
 * nothing to undo on closing. The MSP box governs the other three: switching it sets them all
 * alike and enables or disables them.
 */
#include "sound/frmSndSetup.h"

#include "app/ApplicationState.h"
#include "app/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Null when the index is outside the list. Handlers ask again at each click instead of keeping the
// pointer, since the current MUD may change while the window is open.
MudEntry *currentMud()
{
    ApplicationState &a = App();
    if (a.CurrentMud < 0 || a.CurrentMud >= a.MudList.size())
        return nullptr;
    return &a.CurrentMudEntry();
}

// The width a window needs for its caption not to be cut in its title bar: the caption in a bold
// title font, which desktops often make larger than the program's, with room for the window's icon
// and its three title-bar buttons.
int titleRoom(const QWidget *window)
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    const QFontMetrics m(bold);
    // With a font height of 20 pixels this adds 160 to the caption's width.
    return m.horizontalAdvance(window->windowTitle()) + 8 * m.height();
}
}

frmSndSetup &frmSndSetup::Instance()
{
    return WindowInstance<frmSndSetup>();
}

frmSndSetup *frmSndSetup::Existing()
{
    return WindowSlot<frmSndSetup>();
}

frmSndSetup::frmSndSetup() : QWidget(DialogFrame::Owner(), Qt::Dialog)
{
    setWindowTitle(QStringLiteral("Sound Configuration"));
    chkMSP = new QCheckBox(QStringLiteral("Enable MSP"), this);
    chkWave = new QCheckBox(QStringLiteral("Allow Wav Files"), this);
    chkMidi = new QCheckBox(QStringLiteral("Allow Midi Files"), this);
    chkDownloads = new QCheckBox(QStringLiteral("Allow Download"), this);
    cmdCancel = new QPushButton(QStringLiteral("Done"), this);
    cmdCancel->setDefault(true);  // Return closes the window as Done does

    auto *col = new QVBoxLayout(this);
    col->addWidget(chkMSP);
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(Twips::ToPixels(240), 0, 0, 0);
    for (QCheckBox *c : {chkWave, chkMidi, chkDownloads})
        inner->addWidget(c);
    col->addLayout(inner);
    col->addStretch();
    col->addWidget(cmdCancel, 0, Qt::AlignHCenter);

    // Clicks only: filling the boxes in code must not write back.
    connect(chkMSP, &QCheckBox::clicked, this, [this] { chkMSP_Click(); });
    connect(chkWave, &QCheckBox::clicked, this, [this] { chkWave_Click(); });
    connect(chkMidi, &QCheckBox::clicked, this, [this] { chkMidi_Click(); });
    connect(chkDownloads, &QCheckBox::clicked, this, [this] { chkDownloads_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &frmSndSetup::cmdCancel_Click);
}

void frmSndSetup::Form_Load()
{
    resize(qMax(Twips::ToPixels(3405), titleRoom(this)), Twips::ToPixels(2520));
    m_filling = true;
    const MudEntry *m = currentMud();
    // False without a MUD too, so the branch below may use m unchecked.
    const bool msp = m && m->Msp;
    chkMSP->setChecked(msp);
    chkMSP->setEnabled(m != nullptr);
    if (msp) {
        chkWave->setChecked(m->SndW);
        chkMidi->setChecked(m->SndM);
        chkDownloads->setChecked(m->SndD);
        for (QCheckBox *c : {chkWave, chkMidi, chkDownloads})
            c->setEnabled(true);
    } else {
        // Only the boxes are cleared; the entry's own three flags keep their values.
        setOthers(false, false);
    }
    m_filling = false;
}

// Changes the display alone; a caller that means to change the options writes the entry itself.
void frmSndSetup::setOthers(bool checked, bool enabled)
{
    for (QCheckBox *c : {chkWave, chkMidi, chkDownloads}) {
        c->setChecked(checked);
        c->setEnabled(enabled);
    }
}

// Overwrites the three individual choices: with Midi off, switching MSP off and on again leaves
// Midi on.
void frmSndSetup::chkMSP_Click()
{
    MudEntry *m = currentMud();
    if (m_filling || !m)
        return;
    const bool on = chkMSP->isChecked();
    m->Msp = on;
    m->SndM = on;
    m->SndW = on;
    m->SndD = on;
    setOthers(on, on);
}

void frmSndSetup::chkWave_Click()
{
    if (MudEntry *m = currentMud(); m && !m_filling)
        m->SndW = chkWave->isChecked();
}

void frmSndSetup::chkMidi_Click()
{
    if (MudEntry *m = currentMud(); m && !m_filling)
        m->SndM = chkMidi->isChecked();
}

void frmSndSetup::chkDownloads_Click()
{
    if (MudEntry *m = currentMud(); m && !m_filling)
        m->SndD = chkDownloads->isChecked();
}

void frmSndSetup::cmdCancel_Click()
{
    // The options were stored click by click, so closing is all that remains.
    close();
}
