#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// Calls that wait on a server's answer run off the thread that asks for them,
// so that the windows stay drawn and answer while a server is slow or gone.
// The ODBC layer hands each such call to a Worker; the application says how
// the asking thread waits (setWaiter): the windows show that the program waits
// and offer to give up. Without a waiter the asking thread simply waits for
// the end (command-line runs, most tests). Nothing here shows a window.
namespace ServerWait
{

struct State;

// One call on its way, as the waiting side and the call itself see it.
class Call
{
public:
    explicit Call(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    bool hasEnded() const;
    // Blocks until the call has ended or timeout has passed; whether it ended.
    bool waitFor(std::chrono::milliseconds timeout) const;
    // Called on the worker's thread when the call ends (at once if it has);
    // wake({}) stops it, and once that returned it is never called again.
    void setWake(std::function<void()> wake);
    // Asked by the call itself before it sends what may store a write (a
    // COMMIT): false when the waiting side gave up already, and the call then
    // takes its write back; from a true answer on, a give-up cannot say that
    // nothing was stored.
    bool mayStore();

private:
    std::shared_ptr<State> m_state;
};

// How the asking thread waits for a call that did not end at once: true when
// it ended, false when the user gave up waiting.
using Waiter = std::function<bool(Call&)>;

// Installed once by the application, on the windows' thread, which alone
// waits through it (an empty one removes it).
void setWaiter(Waiter waiter);

// How long a call may take before the waiter is asked: most calls end sooner,
// and the asking thread then never turns its event loop.
constexpr std::chrono::milliseconds quickCall{50};

enum class Outcome {
    Done,
    GivenUp,            // nothing the call was to store is stored, nor ever will be
    GivenUpWhileStoring // given up while the server was storing: maybe stored, maybe not
};

// A thread of its own for the calls of one connection, one at a time.
class Worker
{
public:
    Worker();
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Runs work on the worker's thread and waits as the waiter says. work
    // owns what it uses (nothing of the caller's stack): after a give-up it
    // still runs to its end, then afterGivenUp runs on that thread, which
    // then ends; the worker is then spent and its owner makes another.
    Outcome run(std::function<void(Call&)> work, std::function<void()> afterGivenUp);
    bool spent() const { return m_state == nullptr; }

private:
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

// Calls given up whose thread has not ended yet, and calls run on workers so far.
int callsGivenUpStillRunning();
int callsRunSoFar();

} // namespace ServerWait
