// net/access/url/TransfersInFlight.cpp
#include "net/access/url/TransfersInFlight.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace urltransfers {

namespace {

// Keeps a process-wide list of running transfers, each with the wall time already spent waiting
// for it. begin adds an entry and end removes it and wakes settle, which sleeps until a transfer
// ends or the smallest remaining budget runs out. One mutex guards all the state, and the waited
// times carry over from one settle call to the next.
struct Transfer {
    uint64_t ticket;
    std::chrono::nanoseconds waited;
};

struct State {
    std::mutex lock;
    std::condition_variable ended;
    std::vector<Transfer> transfers;
    uint64_t nextTicket = 1;
    // Counts calls of end, so that a sleeping settle can tell a real end from a spurious wake-up.
    uint64_t ends = 0;
};

State& state()
{
    // Lives as long as the process: a transfer thread may outlast its owner.
    static State* s = new State;
    return *s;
}

} // namespace

uint64_t begin()
{
    State& s = state();
    std::lock_guard hold(s.lock);
    const uint64_t ticket = s.nextTicket++;
    s.transfers.push_back({ ticket, std::chrono::nanoseconds(0) });
    return ticket;
}

void end(uint64_t ticket)
{
    State& s = state();
    {
        std::lock_guard hold(s.lock);
        std::erase_if(s.transfers, [ticket](const Transfer& t) { return t.ticket == ticket; });
        ++s.ends;
    }
    s.ended.notify_all();
}

bool settle(std::chrono::milliseconds budget)
{
    using Clock = std::chrono::steady_clock;
    State& s = state();
    std::unique_lock hold(s.lock);
    for (;;) {
        // The least budget a waited-for transfer has left.
        std::chrono::nanoseconds left = std::chrono::nanoseconds::max();
        for (const Transfer& t : s.transfers)
            if (t.waited < budget)
                left = std::min(left, std::chrono::nanoseconds(budget) - t.waited);
        // No transfer has budget left: either all have ended, or the rest are overdue and are no
        // longer waited for. With a budget of 100 ms, one waited for 30 ms gives a left of 70 ms,
        // and one at 100 ms is passed over.
        if (left == std::chrono::nanoseconds::max())
            return s.transfers.empty();
        const auto from = Clock::now();
        // Read under the lock that wait_for releases only as it sleeps, so no end can slip in
        // between unseen.
        const uint64_t ends = s.ends;
        s.ended.wait_for(hold, left, [&] { return s.ends != ends; });
        const auto spent = Clock::now() - from;
        // The sleep is charged to each transfer still listed, since they were all waited for at
        // the same time.
        for (Transfer& t : s.transfers)
            if (t.waited < budget)
                t.waited += spent;
    }
}

size_t inFlight()
{
    State& s = state();
    std::lock_guard hold(s.lock);
    return s.transfers.size();
}

} // namespace urltransfers
