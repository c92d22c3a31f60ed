/*
 * Works out each axis's dead-zone thresholds from the caps once, at construction. It then keeps
 * readings in a ring with separate read and write indices. One slot always stays empty, so m_read
 * == m_write means empty, and 1250 slots hold at most 1249 readings.
 */
#include "core/JoyCapturingDeviceSdl.h"

namespace ruvo::core {

namespace {

// A quarter of the range in from each end, the quarter taken by an arithmetic shift.
int32_t lowThreshold(int32_t min, int32_t max)
{
    // For a range of 0..65535 the quarter is 65535 >> 2 = 16383, giving a low threshold of 16383
    // and a high one of 49152. The 64-bit difference cannot overflow even across the full int32
    // range.
    return static_cast<int32_t>(min + ((int64_t(max) - min) >> 2));
}

int32_t highThreshold(int32_t min, int32_t max)
{
    return static_cast<int32_t>(max - ((int64_t(max) - min) >> 2));
}

constexpr int64_t s_futureLimitNs = 60'000'000'000;

}

JoyCapturingDeviceSdl::JoyCapturingDeviceSdl(int id, const JoyCaps& caps)
    : m_id(id)
    , m_xLow(lowThreshold(caps.xMin, caps.xMax))
    , m_xHigh(highThreshold(caps.xMin, caps.xMax))
    , m_yLow(lowThreshold(caps.yMin, caps.yMax))
    , m_yHigh(highThreshold(caps.yMin, caps.yMax))
    , m_ring(RingSize)
{
}

void JoyCapturingDeviceSdl::store(ClockTime time, const JoyInfo& info)
{
    m_ring[m_write] = { time, info };
    m_write = (m_write + 1) % RingSize;
    // The write index has caught up with the read index, so the oldest reading is dropped to keep
    // one slot free.
    if (m_write == m_read)
        m_read = (m_read + 1) % RingSize;
}

bool JoyCapturingDeviceSdl::takeSample(ClockTime t, JoyInfo& previous, JoyInfo& sample)
{
    if (m_read == m_write)
        return false;
    const Sample& next = m_ring[m_read];
    auto ahead = static_cast<int64_t>(t - next.time);
    // The difference is read as signed. A reading is held back only while it lies ahead of t by
    // less than 60 s; one stamped further ahead is taken at once.
    if (ahead < 0 && ahead > -s_futureLimitNs)
        return false;
    previous = m_previous;
    sample = next.info;
    m_previous = next.info;
    m_read = (m_read + 1) % RingSize;
    return true;
}

}
