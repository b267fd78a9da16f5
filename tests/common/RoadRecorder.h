#pragma once
// The receiving road on its own, for tests of the net folder: the dispatcher's text runs handed to a
// test in order, each with the colour named last, as the program's sink would get them but without
// the view behind it.
#include "app/ColourTable.h"
#include "net/Connection.h"
#include "net/Session.h"
#include "net/Incoming.h"

#include <QStringView>
#include <functional>

struct RoadRecorder {
    std::function<void(int colour, QStringView text)> onText;
    int colour = Default;

    // Becomes the session's sink; for the window's session, until the next TempApp sets the wiring's
    // back.
    void install(Session &session = Sessions::Current())
    {
        Incoming::Sink sink;
        sink.Text = [this](QStringView t) {
            if (onText)
                onText(colour, t);
        };
        sink.Colour = [this](ColourName c) { colour = c; };
        // The server still hears who we are.
        sink.Identify = [&session] { Connection::SendIdentification(session); };
        Incoming::SetProgramSink(session, std::move(sink));
    }
};
