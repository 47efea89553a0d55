#include "services/QuitOnSignal.h"

#include "store/WriteInFlight.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{

// How long an orderly end may take before the program ends at once.
constexpr int orderlyEndMs = 1500;

int signalSockets[2] = {-1, -1};
int watchdogPipe[2] = {-1, -1};
bool requested = false;

void onSignal(int signal)
{
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const auto told = ::write(signalSockets[0], &byte, 1);
    [[maybe_unused]] const auto armed = ::write(watchdogPipe[1], &byte, 1);
}

void writeAll(const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

// The orderly end stores the pending settings; when the catalogue does not
// answer (a server stopped, a link dropped, another program holding the file),
// the main thread waits inside the driver and would never get there. This
// thread ends the program once the bound has passed. Every film reported
// stored is in the list; a write on its way to the database at that moment
// is taken back whole by the database, and the message names it.
void watch()
{
    char signal = 0;
    while (::read(watchdogPipe[0], &signal, 1) < 0 && errno == EINTR) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(orderlyEndMs));
    writeAll("Pelirex : arrêt demandé alors que la liste ne répondait pas. ");
    if (const char* notStored = WriteInFlight::notStored()) {
        writeAll(notStored);
        writeAll(" Tous les films annoncés enregistrés sont dans la liste ; les derniers changements des "
                 "réglages de la liste (tri, colonnes, panneau de détail) n'ont pas été enregistrés.\n");
    } else {
        writeAll("Aucun film n'a été perdu ; seuls les derniers changements des réglages de la liste (tri, "
                 "colonnes, panneau de détail) n'ont pas été enregistrés.\n");
    }
    ::_exit(128 + static_cast<unsigned char>(signal));
}

} // namespace

void quitOnTerminationSignals()
{
    if (signalSockets[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0 ||
        ::pipe(watchdogPipe) != 0)
        return;
    std::thread(watch).detach();
    auto* notifier =
        new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(signalSockets[1], &byte, 1);
        requested = true;
        // Unlike quit(), exit() also ends the loops of dialogs and message boxes
        // shown before the main loop runs, and makes any later one return at once.
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
}

bool terminationRequested()
{
    return requested;
}
