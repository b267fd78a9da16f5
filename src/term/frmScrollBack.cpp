/*
 * Lets the player choose how much output is kept and stores the choice as a single string, a
 * number alone for characters or a number followed by " lines". Form_Load turns the stored limit
 * into a number and a unit through frmOutput's static readers, so it works without an output
 * window. OK writes the string back and has an existing output window read it again; Cancel closes
 * without writing.
 */
#include "term/frmScrollBack.h"

#include "config/MRegistry.h"
#include "term/frmOutput.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

frmScrollBack &frmScrollBack::Instance()
{
    return WindowInstance<frmScrollBack>();
}

frmScrollBack *frmScrollBack::Existing()
{
    return WindowSlot<frmScrollBack>();
}

frmScrollBack::frmScrollBack() : QWidget(DialogFrame::Owner(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // Closing destroys the window, so a pointer or reference to it must not be kept past close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Scroll-back Length"));
    auto *grid = new QGridLayout(this);
    auto *label = new QLabel(QStringLiteral("Keep the last"), this);
    txtLength = new QSpinBox(this);
    txtLength->setObjectName(QStringLiteral("txtLength"));
    label->setBuddy(txtLength);
    txtLength->setAccessibleName(QStringLiteral("Keep the last"));
    txtLength->setRange(1, kMaximum);
    txtLength->setGroupSeparatorShown(true);
    cboUnit = new QComboBox(this);
    cboUnit->setObjectName(QStringLiteral("cboUnit"));
    cboUnit->setAccessibleName(QStringLiteral("Unit"));
    cboUnit->addItems({QStringLiteral("characters"), QStringLiteral("lines")});
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    grid->addWidget(label, 0, 0);
    grid->addWidget(txtLength, 0, 1);
    grid->addWidget(cboUnit, 0, 2);
    grid->addWidget(cmdOK, 1, 1);
    grid->addWidget(cmdCancel, 1, 2);
    connect(cmdOK, &QPushButton::clicked, this, &frmScrollBack::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmScrollBack::cmdCancel_Click);
}

void frmScrollBack::Open()
{
    m_frame.Open();
    txtLength->setFocus();
    txtLength->selectAll();
}

void frmScrollBack::Form_Load()
{
    const qsizetype lines = frmOutput::ReadOutputLimitLines();
    cboUnit->setCurrentIndex(lines > 0 ? 1 : 0);
    // The limit is capped while still a qsizetype, so the cast to int cannot overflow: a stored
    // 25000000 shows as 10000000.
    txtLength->setValue(int(qMin<qsizetype>(lines > 0 ? lines : frmOutput::ReadOutputLimit(), kMaximum)));
}

void frmScrollBack::cmdOK_Click()
{
    // Takes in digits still being edited, so value() matches what the field shows.
    txtLength->interpretText();
    // QString::number adds no group separators: 2,000 with the second unit is stored as "2000
    // lines".
    const QString value = QString::number(txtLength->value()) + (cboUnit->currentIndex() == 1 ? QStringLiteral(" lines") : QString());
    // Must come before ApplyOutputLimit, which reads the limit from the setting.
    MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("OutputLimit"), value);
    if (frmOutput *out = frmOutput::Existing())
        out->ApplyOutputLimit();
    close();
}

void frmScrollBack::cmdCancel_Click()
{
    close();
}

// A plain QWidget lacks QDialog's handling of Enter and Escape, so both are mapped here.
void frmScrollBack::keyPressEvent(QKeyEvent *event)
{
    // Enter takes the length, Escape leaves it as it was, wherever the keyboard is in the window.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: cmdOK_Click(); return;
    case Qt::Key_Escape: cmdCancel_Click(); return;
    default: QWidget::keyPressEvent(event);
    }
}
