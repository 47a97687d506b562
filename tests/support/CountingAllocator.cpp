#include "support/CountingAllocator.h"

#include <cstdlib>
#include <new>

namespace {
bool zaehlen = false;
int allokationen = 0;
} // namespace

// The counting allocator pairs malloc with free by design; at -O2 GCC inlines
// std::string internals and then warns of a mismatch it cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n)
{
    if (zaehlen)
        ++allokationen;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace dravon38::test {

void startCountingAllocations() noexcept
{
    allokationen = 0;
    zaehlen = true;
}

int stopCountingAllocations() noexcept
{
    zaehlen = false;
    return allokationen;
}

} // namespace dravon38::test
