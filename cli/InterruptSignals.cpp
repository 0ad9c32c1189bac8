/*
 * Carries signals into the Qt event loop through a pipe. The handler sets a flag and writes one
 * byte; a notifier on the read end wakes the loop, empties the pipe and emits interrupted() in
 * ordinary code.
 */
#include "cli/InterruptSignals.h"

#include "core/Error.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_arrived = 0;

void OnSignal(int)
{
    g_arrived = 1;
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

} // namespace

InterruptSignals::InterruptSignals(QObject *parent) : QObject(parent)
{
    // Non-blocking, so a full pipe cannot hang the handler and the draining read ends once the
    // pipe is empty.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw core::Error(QStringLiteral("cannot set up signal handling"));
    g_arrived = 0;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : Signals)
        ::sigaction(s, &sa, nullptr);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Signals that arrived close together are drained together and give one interrupted().
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        emit interrupted();
    });
}

InterruptSignals::~InterruptSignals()
{
    // The handlers go before the pipe they write to is closed.
    for (int s : Signals)
        ::signal(s, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

bool InterruptSignals::arrived()
{
    return g_arrived != 0;
}
