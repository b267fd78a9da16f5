/*
 * Turns SIGTERM and SIGINT into a byte on a socket pair, which a notifier in the event loop reads
 * before it calls StartUp::RequestClose; without Unix, Install does nothing.
 */
#include "shell/CloseSignals.h"

#include "shell/StartUp.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};

// Only async-signal-safe work here: the UI thread picks the byte up.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_pipe[0], &c, 1);
}
}

namespace CloseSignals {
void Install()
{
    // A descriptor already set means an earlier Install made the pair. If the pair cannot be made,
    // the handlers stay uninstalled.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char c;
        // One byte is one request; the notifier fires again while more wait.
        [[maybe_unused]] ssize_t n = ::read(g_pipe[1], &c, 1);
        StartUp::RequestClose();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}
}
#else
namespace CloseSignals {
void Install() {}
}
#endif
