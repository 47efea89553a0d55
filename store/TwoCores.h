#pragma once

#include <cstddef>
#include <functional>

// Work on many items, shared with a second core when there are enough of them
// to be worth a thread: part 0 of the items on this thread, part 1 on the other.
namespace TwoCores
{

// work(part, begin, end) handles the items from begin to end; the two parts
// run at the same time and must touch nothing in common but what they only read.
void share(size_t count, const std::function<void(int part, size_t begin, size_t end)>& work);

} // namespace TwoCores
