/*
 * Shows a small dialog with the product's name, version, notice and file locations. The
 * constructor lays out empty labels, Form_Load fills them from the static text functions and
 * FileLayout, and Open runs both through the dialog frame before it sets the focus. Closing
 * destroys the window.
 */
#include "extras/frmAbout.h"

#include "app/Twips.h"
#include "config/FileLayout.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

frmAbout &frmAbout::Instance()
{
    return WindowInstance<frmAbout>();
}

frmAbout *frmAbout::Existing()
{
    return WindowSlot<frmAbout>();
}

// Each arg call fills the lowest marker left, so 2, 1 and 0 give "Version 2.1.0".
QString frmAbout::VersionLine(int major, int minor, int revision)
{
    return QStringLiteral("Version %1.%2.%3").arg(major).arg(minor).arg(revision);
}

QString frmAbout::ProductName()
{
    return QStringLiteral("Tarnwyck Mud Client");
}

QString frmAbout::Comments()
{
    return QStringLiteral("A client for text games played over telnet: coloured output, aliases, triggers, "
                          "key macros and MUD Sound Protocol sounds. Free to use and to pass on.");
}

// CustomizeWindowHint drops the default title bar buttons and WindowTitleHint keeps only the bar
// itself.
frmAbout::frmAbout() : QWidget(DialogFrame::Owner(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // No caption: an empty one the desktop would fill with the program's name.
    setWindowTitle(QStringLiteral(" "));
    setFixedSize(Twips::ToPixels(5400), Twips::ToPixels(3180));

    picLogo = new QLabel(this);
    picLogo->setObjectName(QStringLiteral("picLogo"));
    picLogo->setPixmap(QPixmap(QStringLiteral(":/images/logo48.png")));
    Twips::Place(picLogo, 240, 240, 720, 720);

    lblName = new QLabel(this);
    lblName->setObjectName(QStringLiteral("lblName"));
    QFont big = lblName->font();
    big.setBold(true);
    // Scaled from the label's own font, so it follows the system setting: 9 points become 11.25.
    big.setPointSizeF(big.pointSizeF() * 1.25);
    lblName->setFont(big);
    Twips::Place(lblName, 1200, 240, 3960, 375);

    lblVer = new QLabel(this);
    lblVer->setObjectName(QStringLiteral("lblVer"));
    Twips::Place(lblVer, 1200, 660, 3960, 300);

    lblNotice = new QLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setWordWrap(true);
    lblNotice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Twips::Place(lblNotice, 1200, 1020, 3960, 840);

    lblFiles = new QLabel(this);
    lblFiles->setObjectName(QStringLiteral("lblFiles"));
    lblFiles->setWordWrap(true);
    lblFiles->setTextFormat(Qt::PlainText);  // a folder name is shown as it is
    // Lets the user select a path with the mouse and copy it.
    lblFiles->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblFiles->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Twips::Place(lblFiles, 1200, 1920, 3960, 600);

    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setDefault(true);
    // Ends level with the labels: 4065 + 1095 = 5160 = 1200 + 3960.
    Twips::Place(cmdOk, 4065, 2640, 1095, 375);
    connect(cmdOk, &QPushButton::clicked, this, &frmAbout::cmdOk_Click);
}

void frmAbout::Open()
{
    m_frame.Open();
    // Set after the frame has opened the window, and on every call, even when the load handling
    // does not run again.
    cmdOk->setFocus();
}

void frmAbout::Form_Load()
{
    lblName->setText(ProductName());
    lblVer->setText(VersionLine(TW_VERSION_MAJOR, TW_VERSION_MINOR, TW_VERSION_REVISION));
    lblNotice->setText(Comments());
    lblFiles->setText(FileLayout::Describe());
    // The window has no caption; a screen reader reads this name and description when it opens.
    setAccessibleName(QStringLiteral("About ") + ProductName());
    // Reads the version back from its label, so the label must be filled first.
    setAccessibleDescription(lblVer->text() + QStringLiteral(". ") + Comments());
}

void frmAbout::cmdOk_Click()
{
    close();
}
