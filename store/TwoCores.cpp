/*
 * Runs small counts whole on the calling thread and splits larger ones in half, returning only
 * once both halves are done.
 */
#include "store/TwoCores.h"

#include <future>
#include <system_error>
#include <thread>

namespace TwoCores
{

void share(size_t count, const std::function<void(int part, size_t begin, size_t end)>& work)
{
    constexpr size_t worthASecondCore = 5000;
    if (count < worthASecondCore || std::thread::hardware_concurrency() < 2) {
        work(0, 0, count);
        return;
    }
    const size_t half = count / 2;
    std::future<void> second;
    try {
        second = std::async(std::launch::async, work, 1, half, count);
    } catch (const std::system_error&) {
        work(1, half, count); // no thread to be had: all on this one
    }
    work(0, 0, half);
    // Invalid if no thread was started; otherwise get waits and rethrows what the other half
    // threw.
    if (second.valid())
        second.get();
}

} // namespace TwoCores
