// runtime/gc/AllocationFaults.cpp
#include "runtime/gc/AllocationFaults.h"

namespace VHgc {

namespace {

std::atomic<uint64_t> g_count { 0 };
std::atomic<uint64_t> g_failAt { 0 };
std::atomic<bool> g_fired { false };

} // namespace

std::atomic<bool> AllocationFaults::s_armed { false };

void AllocationFaults::arm(uint64_t n)
{
    g_count.store(0, std::memory_order_relaxed);
    g_failAt.store(n, std::memory_order_relaxed);
    g_fired.store(false, std::memory_order_relaxed);
    s_armed.store(true, std::memory_order_release);
}

void AllocationFaults::disarm()
{
    s_armed.store(false, std::memory_order_release);
}

uint64_t AllocationFaults::count()
{
    return g_count.load(std::memory_order_relaxed);
}

bool AllocationFaults::fired()
{
    return g_fired.load(std::memory_order_relaxed);
}

bool AllocationFaults::countOne()
{
    const uint64_t number = g_count.fetch_add(1, std::memory_order_relaxed) + 1;
    if (number != g_failAt.load(std::memory_order_relaxed))
        return false;
    g_fired.store(true, std::memory_order_relaxed);
    return true;
}

} // namespace VHgc
