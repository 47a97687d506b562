#pragma once

#include <utility>

// Counts heap allocations while a piece of code runs. A test executable that
// uses it links dravon38_counting_allocator, which replaces the global
// operator new for that executable only.
namespace dravon38::test {

void startCountingAllocations() noexcept;
int stopCountingAllocations() noexcept;

template <class F> int allocationsDuring(F&& f)
{
    startCountingAllocations();
    std::forward<F>(f)();
    return stopCountingAllocations();
}

} // namespace dravon38::test
