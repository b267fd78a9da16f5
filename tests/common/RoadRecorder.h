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

    // Becomes the program's sink until the next TempApp sets the wiring's back.
    void install()
    {
        Incoming::Sink sink;
        sink.Text = [this](QStringView t) {
            if (onText)
                onText(colour, t);
        };
        sink.Colour = [this](ColourName c) { colour = c; };
        sink.Identify = [] { Connection::SendIdentification(Sessions::Current()); };  // the server still hears who we are
        Incoming::SetProgramSink(Sessions::Current(), std::move(sink));
    }
};
