/*
 * Counts property reads per thread, through a thread-local pointer to the active tally, and held
 * record sets across all threads, through shared atomics.
 */
#include "engine/ost/record_reads.h"

#include <atomic>

namespace engine {

namespace {

thread_local RecordReadTally* t_tally = nullptr;

std::atomic<int> s_setsHeld{0};
std::atomic<int> s_setsPeak{0};

}  // namespace

RecordReadTally::RecordReadTally()
{
    // A second tally on the thread stays inactive, and its destructor leaves the first in place.
    if (!t_tally) {
        t_tally = this;
        m_active = true;
    }
}

RecordReadTally::~RecordReadTally()
{
    if (m_active)
        t_tally = nullptr;
}

void RecordReadTally::note(const libpff_item_t* item)
{
    if (t_tally && item)
        ++t_tally->m_reads[item];
}

RecordSetTally::RecordSetTally()
{
    s_setsPeak.store(s_setsHeld.load());
}

int RecordSetTally::peak() const
{
    return s_setsPeak.load();
}

void RecordSetTally::held()
{
    const int now = s_setsHeld.fetch_add(1) + 1;
    int peak = s_setsPeak.load();
    // A failed exchange reloads peak, so the loop ends once another thread has stored one as high.
    while (now > peak && !s_setsPeak.compare_exchange_weak(peak, now)) {
    }
}

void RecordSetTally::released()
{
    s_setsHeld.fetch_sub(1);
}

}  // namespace engine
