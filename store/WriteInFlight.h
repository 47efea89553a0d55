#pragma once

#include <atomic>

// What the write under way would leave unstored if the program ended in its
// middle, for whoever ends it that way (the watchdog of a request to stop).
// An operation names its write for as long as it runs; the ODBC layer says
// when the database has taken it (a statement that changed rows outside a
// transaction, or a commit): from then on nothing of it is lost, and the
// name no longer counts. Before that moment the database takes back the
// whole write. Read without a lock, from any thread or a signal handler; the
// sentences are literals of the program.
class WriteInFlight
{
public:
    // A write inside another keeps the outer one's sentence.
    explicit WriteInFlight(const char* notStored) : m_outer(named().load() != nullptr)
    {
        if (m_outer)
            return;
        stored().store(false);
        named().store(notStored);
    }
    ~WriteInFlight()
    {
        if (!m_outer)
            named().store(nullptr);
    }
    WriteInFlight(const WriteInFlight&) = delete;
    WriteInFlight& operator=(const WriteInFlight&) = delete;

    // The database took the write of connection: a statement outside a
    // transaction changed rows, or its transaction was committed.
    static void taken(const void* connection, bool committed)
    {
        if (committed || openTransaction().load() != connection)
            stored().store(true);
    }
    // A connection's transaction opens or ends.
    static void transaction(const void* connection, bool open)
    {
        const void* expected = open ? nullptr : connection;
        openTransaction().compare_exchange_strong(expected, open ? connection : nullptr);
    }

    // What ending the program now would leave unstored; null when nothing is.
    static const char* notStored() { return stored().load() ? nullptr : named().load(); }

private:
    static std::atomic<const char*>& named()
    {
        static_assert(std::atomic<const char*>::is_always_lock_free);
        static std::atomic<const char*> sentence = nullptr;
        return sentence;
    }
    static std::atomic<bool>& stored()
    {
        static_assert(std::atomic<bool>::is_always_lock_free);
        static std::atomic<bool> flag = false;
        return flag;
    }
    static std::atomic<const void*>& openTransaction()
    {
        static std::atomic<const void*> connection = nullptr;
        return connection;
    }

    bool m_outer;
};
