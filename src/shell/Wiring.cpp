#include "shell/Wiring.h"

#include "app/ApplicationState.h"
#include "app/ConnectionEvents.h"
#include "app/WindowOwner.h"
#include "automation/Timers.h"
#include "automation/Triggers.h"
#include "net/Connection.h"
#include "net/Incoming.h"
#include "net/Session.h"
#include "net/wskTCP.h"
#include "shell/frmMain.h"
#include "sound/PlaySound.h"
#include "term/DisplayText.h"
#include "term/GameText.h"
#include "term/SessionLog.h"
#include "term/WindowSize.h"
#include "term/frmInput.h"
#include "term/frmOutput.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>

#include <utility>

namespace Wiring {

// The Style callback copies ModernDecoder's attribute bits into OutputStyle unchanged, so the bits
// of both must stay equal.
static_assert(int(OutputStyle::Bold) == ModernDecoder::Bold && int(OutputStyle::Italic) == ModernDecoder::Italic
              && int(OutputStyle::Underline) == ModernDecoder::Underline && int(OutputStyle::Strike) == ModernDecoder::Strike);

namespace {
// The last modern colour code drawn, per session: a code is often the one before it again ("reset"
// after every word).
struct DrawnCache {
    ModernDecoder::Sgr last;
    Colours::Table lastTable{};
    ModernDecoder::Drawn drawn;
    bool known = false;
};

Incoming::Sink programSink(Session &session)
{
    Incoming::Sink sink;
    // Text runs are gathered into the session's block and shown at the dispatcher's Flush, each in the
    // session's pen of its moment.
    GameText::Block &block = session.Part<GameText::Block>();
    Output::Pen &pen = Output::PenOf(session);
    DrawnCache &cache = session.Part<DrawnCache>();
    sink.Text = [&block, &pen](QStringView text) { block.Add(text, pen.Colour, pen.Style); };
    sink.Flush = [&block, &session] { block.Show(session); };
    const auto colourTo = [&pen](ColourName colour) { pen.Colour = App().ColourTable[colour]; };
    const auto styleTo = [&pen, &cache](const ModernDecoder::Sgr &sgr, const QString &link) {
        if (link.isEmpty() && sgr.extended.kind == ModernDecoder::SgrColour::None
            && sgr.background.kind == ModernDecoder::SgrColour::None && (sgr.attributes & ~ModernDecoder::Bold) == 0) {
            // A basic colour on the view's background: the colour Colour set, and at most bold.
            const quint8 attributes = sgr.attributes;
            if (pen.Style.Attributes != attributes || !pen.Style.Link.isEmpty())
                Output::SetPlainStyle(pen.Style, attributes);
            return;
        }
        const ApplicationState &a = App();
        if (!cache.known || !(sgr == cache.last) || a.ColourTable != cache.lastTable) {
            cache.drawn = ModernDecoder::Draw(sgr, a.ColourTable);
            cache.last = sgr;
            cache.lastTable = a.ColourTable;
            cache.known = true;
        }
        const ModernDecoder::Drawn &drawn = cache.drawn;
        pen.Colour = drawn.foreground;
        OutputStyle style;
        style.Attributes = drawn.attributes | (drawn.hasBackground ? OutputStyle::HasBackground : 0);
        style.Background = drawn.hasBackground ? drawn.background : 0;
        style.Link = link;
        if (!(style == pen.Style))
            pen.Style = style;
    };
    sink.Colour = colourTo;
    sink.Style = styleTo;
    // A modern server's colour codes, the commonest thing in a coloured flood, in one call.
    sink.ColourAndStyle = [colourTo, styleTo](ColourName colour, const ModernDecoder::Sgr &sgr, const QString &link) {
        colourTo(colour);
        styleTo(sgr, link);
    };
    sink.Identify = [&session] { Connection::SendIdentification(session); };
    sink.Sound = [](const SoundTrigger::Trigger &trigger) {
        SoundTrigger::Trigger t = trigger;
        if (t.music)
            PlaySound::PlayMusicFile(t.fileName, t.url, t.volume, t.priority);
        else
            PlaySound::PlayEffectFile(t.fileName, t.url, t.volume, t.priority);
    };
    sink.StopEffect = [] { PlaySound::StopEffect(); };
    sink.StopMusic = [] { PlaySound::StopMusic(); };
    sink.PromptEnd = [&block, &session] {
        block.Show(session);
        GameText::PromptEnd(session);
    };
    return sink;
}
}

void Attach(Session &session)
{
    Incoming::SetProgramSink(session, programSink(session));
}

void Install()
{
    // The road's sink again each time: a test that watched the road with its own sink gets it back.
    Attach(Sessions::Current());
    static bool installed = false;
    if (std::exchange(installed, true))
        return;

    Macros::SetTriggerSentWatcher([](const QString &command) { GameText::HearLine(command); });
    Macros::InstallTimers();

    ConnectionEvents *events = &ConnectionEvents::Instance();
    QObject::connect(events, &ConnectionEvents::Opening, events, [](Session *session) {
        Output::PenOf(*session).Style = {};  // a modern server's last style is not the next connection's
        // The window size a modern server may ask for: now, and after each finished resize.
        QTextEdit *view = frmOutput::Instance().rtfOutPut;
        auto tell = [session](QSize size) { Incoming::SetWindowSize(*session, size.width(), size.height()); };
        WindowSize::Watch(view, tell);
        if (view)
            tell(WindowSize::InCharacters(*view));
    });
    QObject::connect(events, &ConnectionEvents::Panel, events, [](int panel, const QString &text) {
        if (frmMain *m = frmMain::Existing())
            m->SetPanelText(panel, text);
    });
    QObject::connect(events, &ConnectionEvents::StateChanged, events, [] {
        if (frmMain *m = frmMain::Existing())
            m->ShowConnectionState();
    });
    QObject::connect(events, &ConnectionEvents::Line, events,
                     [](const QString &text) { frmOutput::Instance().WriteDirect(text); });
    QObject::connect(events, &ConnectionEvents::InputWanted, events, [] {
        if (frmInput *in = frmInput::Existing())
            in->FocusInput();
    });
    QObject::connect(events, &ConnectionEvents::Connected, events,
                     [](Session *session, const QString &mudName) { SessionLogging::Begin(*session, mudName); });
    QObject::connect(events, &ConnectionEvents::Ended, events, [](Session *session) { SessionLogging::End(*session); });
    // What was typed while a question held the keyboard lands where it would have, as if typed now.
    QObject::connect(&WindowOwner::Instance(), &WindowOwner::TextForInputLine, events, [](const QString &text) {
        if (frmInput *in = frmInput::Existing(); in && in->cboInput->lineEdit())
            in->cboInput->lineEdit()->insert(text);
    });
}

}
