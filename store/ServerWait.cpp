#include "store/ServerWait.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace ServerWait
{

struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void(Call&)> work;
    std::function<void()> afterGivenUp;
    std::function<void()> wake;
    bool stopping = false;
    bool ended = false;
    bool givenUp = false;
    bool storing = false;
};

namespace
{

struct Installed {
    Waiter waiter;
    std::thread::id thread; // the windows' thread, the only one that waits through it
};

Installed& installed()
{
    static Installed waiter;
    return waiter;
}

// The waiter for a call asked on this thread, if any.
const Waiter* waiterHere()
{
    const Installed& waiter = installed();
    return waiter.waiter && waiter.thread == std::this_thread::get_id() ? &waiter.waiter : nullptr;
}

std::atomic<int>& stillRunning()
{
    static std::atomic<int> count = 0;
    return count;
}

std::atomic<int>& callsRun()
{
    static std::atomic<int> count = 0;
    return count;
}

// The worker's thread: one call at a time until its owner stops it, or until
// a call given up has ended and been cleaned up after.
void serve(const std::shared_ptr<State>& state)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->changed.wait(lock, [&state] { return state->stopping || state->work; });
        if (!state->work)
            return;
        std::function<void(Call&)> work = std::exchange(state->work, nullptr);
        lock.unlock();
        Call call(state);
        work(call);
        work = nullptr; // what the call held goes before its answer is told
        lock.lock();
        std::function<void()> afterGivenUp = std::exchange(state->afterGivenUp, nullptr);
        if (!state->givenUp)
            afterGivenUp = nullptr;
        state->ended = true;
        state->changed.notify_all();
        if (state->wake)
            state->wake();
        if (state->givenUp) {
            lock.unlock();
            if (afterGivenUp)
                afterGivenUp();
            --stillRunning();
            return;
        }
    }
}

} // namespace

bool Call::hasEnded() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->ended;
}

bool Call::waitFor(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, timeout, [this] { return m_state->ended; });
}

void Call::setWake(std::function<void()> wake)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->wake = std::move(wake);
    if (m_state->ended && m_state->wake)
        m_state->wake();
}

bool Call::mayStore()
{
    const std::lock_guard lock(m_state->mutex);
    m_state->storing = !m_state->givenUp;
    return m_state->storing;
}

void setWaiter(Waiter waiter)
{
    installed() = {std::move(waiter), std::this_thread::get_id()};
}

int callsGivenUpStillRunning()
{
    return stillRunning().load();
}

int callsRunSoFar()
{
    return callsRun().load();
}

Worker::Worker() : m_state(std::make_shared<State>()), m_thread([state = m_state] { serve(state); }) {}

Worker::~Worker()
{
    if (spent())
        return;
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->changed.notify_all();
    m_thread.join();
}

Outcome Worker::run(std::function<void(Call&)> work, std::function<void()> afterGivenUp)
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->work = std::move(work);
        m_state->afterGivenUp = std::move(afterGivenUp);
        m_state->wake = nullptr;
        m_state->ended = false;
        m_state->storing = false;
    }
    m_state->changed.notify_all();
    ++callsRun();
    Call call(m_state);
    const Waiter* waiter = waiterHere();
    const bool ended = call.waitFor(quickCall) || !waiter || (*waiter)(call);
    std::unique_lock lock(m_state->mutex);
    m_state->wake = nullptr;
    // Ended while the user gave up: its answer is there, and nothing is lost.
    if (ended || m_state->ended) {
        m_state->changed.wait(lock, [this] { return m_state->ended; });
        return Outcome::Done;
    }
    m_state->givenUp = true;
    const bool storing = m_state->storing;
    ++stillRunning();
    lock.unlock();
    // The thread ends on its own once the call has and its clean-up is done.
    m_thread.detach();
    m_state.reset();
    return storing ? Outcome::GivenUpWhileStoring : Outcome::GivenUp;
}

} // namespace ServerWait
