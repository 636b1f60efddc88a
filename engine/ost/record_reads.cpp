#include "engine/ost/record_reads.h"

namespace engine {

namespace {

thread_local RecordReadTally* t_tally = nullptr;

}  // namespace

RecordReadTally::RecordReadTally()
{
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

}  // namespace engine
