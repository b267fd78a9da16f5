/*
 * Drives the splash window that is shown both when the client starts and when it shuts down. The
 * constructor builds the widgets and ends in Form_Load, which starts timerLoad; each tick then
 * runs one stage, loading or saving by App().ShuttingDown, and the stage restarts the timer for
 * the next. LoadStage carries the position between ticks. After the last load stage timerFinished
 * holds the splash briefly, then opens the main window, while the last save stage ends the
 * process.
 */
#include "shell/frmStartUp.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "shell/StartUp.h"
#include "automation/MacroSetFile.h"
#include "config/ClientConfig.h"
#include "config/FileHandler.h"
#include "config/MudListFile.h"
#include "extras/UpdateCheck.h"
#include "net/Inet.h"

#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

// The splash picture is compiled into the static library, which the linker would drop unasked.
static void initResources()
{
    // The Q_INIT_RESOURCE macro cannot be used inside a namespace, so its function stays outside
    // the anonymous one below.
    Q_INIT_RESOURCE(twclient);
}

namespace {
// Adds to the end of the document, so successive calls join on one line in different colours until
// a run contains a newline. Centring applies to the paragraph the cursor is in, and a paragraph
// begun by a newline inherits it.
void appendTitleRun(QTextEdit *view, const QString &text, int points, quint32 rgb)
{
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    f.setFontPointSize(points);
    f.setForeground(Colours::ToQColor(rgb));
    QTextCursor c(view->document());
    c.movePosition(QTextCursor::End);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.mergeBlockFormat(centred);
    c.insertText(text, f);
}
}

frmStartUp::frmStartUp(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      picMain(new QLabel(this)),
      rtbTitle(new QTextEdit(this)),
      lblLoading(new QLabel(this)),
      lblDots(new QLabel(this)),
      lblStatus(new QLabel(this)),
      lblUpdateText(new QLabel(this)),
      lblCurVersion(new QLabel(this)),
      lblYourVersion(new QLabel(this)),
      timerLoad(new QTimer(this)),
      timerFinished(new QTimer(this)),
      inetVersion(new Inet(this))
{
    // Must come before the pixmap is loaded, or ":/splash.png" is not found and the picture stays
    // empty.
    initResources();
    setObjectName(QStringLiteral("frmStartUp"));
    setWindowTitle(QStringLiteral("TWClient"));
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QStringLiteral("frmStartUp { background: white; border: 1px solid #00008C; }"));

    picMain->setPixmap(QPixmap(QStringLiteral(":/splash.png")));
    picMain->setFixedSize(160, 160);
    rtbTitle->setReadOnly(true);
    rtbTitle->setFrameStyle(QFrame::NoFrame);
    rtbTitle->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rtbTitle->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rtbTitle->setFocusPolicy(Qt::NoFocus);
    rtbTitle->setFixedHeight(70);
    for (QLabel *l : {lblUpdateText, lblCurVersion, lblYourVersion}) {
        l->setStyleSheet(QStringLiteral("color: #8C008C;"));
        l->setTextFormat(Qt::PlainText);  // the version comes from the web server
    }
    // The notice is longer than the column is wide.
    lblUpdateText->setWordWrap(true);

    auto *progress = new QHBoxLayout;
    progress->addWidget(lblLoading);
    progress->addWidget(lblDots, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(rtbTitle);
    right->addLayout(progress);
    right->addWidget(lblStatus);
    right->addStretch(1);
    right->addWidget(lblUpdateText);
    right->addWidget(lblCurVersion);
    right->addWidget(lblYourVersion);
    auto *top = new QHBoxLayout(this);
    top->addWidget(picMain, 0, Qt::AlignTop);
    top->addLayout(right, 1);
    setFixedSize(440, 200);
    // A plain QWidget subclass paints its style sheet background and border only with this
    // attribute set.
    setAttribute(Qt::WA_StyledBackground);
    // Needs the fixed size set above, since rect() supplies the half size. On a 1920 by 1080 area
    // at the origin, the centres (959,539) and (219,99) put the corner at (740,440).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    timerLoad->setInterval(250);
    timerFinished->setInterval(500);
    connect(timerLoad, &QTimer::timeout, this, &frmStartUp::timerLoad_Timer);
    connect(timerFinished, &QTimer::timeout, this, &frmStartUp::timerFinished_Timer);
    // Comes last because it writes to the labels and starts a timer whose slot must already be
    // connected.
    Form_Load();
}

void frmStartUp::Form_Load()
{
    lblLoading->setText(App().ShuttingDown ? QStringLiteral("Saving") : QStringLiteral("Loading"));
    IsUpdate = false;
    DotText.clear();
    DotCount = 0;
    LoadStage = 1;

    appendTitleRun(rtbTitle, QStringLiteral("Tarn"), 16, RGB(0, 0, 160));
    appendTitleRun(rtbTitle, QStringLiteral("wyck\n"), 16, RGB(140, 0, 140));
    appendTitleRun(rtbTitle, QStringLiteral("Mud Client"), 12, RGB(0, 0, 160));
    timerLoad->start();
}

// Calls one to seven show one to seven dots. The eighth only resets the text and the count,
// leaving seven dots on the label until the ninth shows one.
void frmStartUp::AdvanceDots()
{
    ++DotCount;
    if (DotCount == 8) {
        DotText.clear();
        DotCount = 0;
        return;
    }
    DotText += u'.';
    lblDots->setText(DotText);
}

void frmStartUp::timerLoad_Timer()
{
    // The stages let events run (the loaders between lines, the update check while it waits), so the
    // timer rests while one runs: a tick must never start the next stage inside the current one.
    timerLoad->stop();
    AdvanceDots();
    // A stage that cannot save tells it once, however many files it writes.
    const FileHandler::SaveStage stage;
    if (App().ShuttingDown)
        RunSaveStage();
    else
        RunLoadStage();
}

// LoadStage moves on only after the stage's work returns. The default case returns before the
// restart, so timerLoad stays stopped and timerFinished takes over.
void frmStartUp::RunLoadStage()
{
    switch (LoadStage) {
    case 1:
        lblStatus->setText(QStringLiteral("Mud List"));
        MudListFile::LoadMudList();
        break;
    case 2:
        lblStatus->setText(QStringLiteral("Client Configuration"));
        ClientConfig::InitClientConfig();
        break;
    case 3:
        lblStatus->setText(QStringLiteral("Macro Sets"));
        if (!FileHandler::AppFileExists(QString(), QStringLiteral("Macros")))
            FileHandler::MakeAppFolder(QStringLiteral("Macros"));
        Macros::LoadAllMacroSets();
        break;
    case 4:
        lblDots->clear();
        lblLoading->clear();
        lblStatus->setText(QStringLiteral("Checking for Updates"));
        // Paints the new text at once, as the check starts before control returns to the event
        // loop.
        lblStatus->repaint();
        UpdateCheck::CheckForUpdate(*this);
        break;
    default:
        lblDots->clear();
        lblLoading->clear();
        lblStatus->setText(QStringLiteral("Completed"));
        timerFinished->start();
        return;
    }
    ++LoadStage;
    timerLoad->start();
}

void frmStartUp::RunSaveStage()
{
    if (App().SecondCopy) {  // the files belong to the copy that started first
        Globals::EndProcess(0);
        return;
    }
    switch (LoadStage) {
    case 1:
        lblStatus->setText(QStringLiteral("Mud List"));
        MudListFile::SaveMudList();
        break;
    case 2:
        lblStatus->setText(QStringLiteral("Client Configuration"));
        ClientConfig::SaveClientConfig();
        break;
    case 3:
        lblStatus->setText(QStringLiteral("Macro Sets"));
        Macros::SaveAllMacroSets();
        break;
    default:
        Globals::EndProcess(0);
        return;
    }
    ++LoadStage;
    timerLoad->start();
}

void frmStartUp::timerFinished_Timer()
{
    if (App().ShuttingDown)
        return;
    // The count continues from the loading ticks. From 5, after five of them, 8 is reached in
    // three ticks, or 1.5 seconds, and 16 in eleven, or 5.5 seconds.
    ++DotCount;
    if (DotCount != (IsUpdate ? 16 : 8))
        return;
    timerFinished->stop();
    StartUp::ShowMainWindow();
    // Also deletes this object, through WA_DeleteOnClose, so it must stay the last step.
    close();
}
