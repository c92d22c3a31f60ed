#include "core/FramePacer.h"

namespace ruvo::core {

void FramePacer::setPeriodNs(uint64_t periodNs)
{
    m_periodNs = periodNs;
    if (periodNs == 0)
        m_next = 0;
}

uint32_t FramePacer::waitMs(ClockTime now) const
{
    if (now >= m_next)
        return 0;
    return static_cast<uint32_t>((m_next - now + 999999u) / 1000000u);
}

void FramePacer::presented(ClockTime now)
{
    if (m_periodNs == 0)
        return;
    // On the grid while presents follow each other; a later one begins a new grid.
    ClockTime slot = m_next != 0 && now >= m_next && now - m_next < m_periodNs ? m_next : now;
    m_next = slot + m_periodNs;
}

FramePacer& screenFramePacer()
{
    static FramePacer pacer;
    return pacer;
}

uint64_t displayFramePeriodNs(uint32_t refreshHz)
{
    return 1000000000u / (refreshHz != 0 ? refreshHz : 60u);
}

}
