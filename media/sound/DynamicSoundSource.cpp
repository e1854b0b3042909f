// media/sound/DynamicSoundSource.cpp
#include "media/sound/DynamicSoundSource.h"

#include "player/core/base/CriticalSectionLocker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Locker = CriticalSectionLocker;

float floatAt(const uint8_t* at, bool littleEndian)
{
    uint32_t bits = littleEndian
        ? uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24
        : uint32_t(at[3]) | uint32_t(at[2]) << 8 | uint32_t(at[1]) << 16 | uint32_t(at[0]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Full scale is 32768, so 0.5 gives 16384, while 1.0 would give 32768 and is clamped to 32767. The
// clamp comes before the cast because converting an out-of-range double to int16_t is undefined.
int16_t sampleOf(float value)
{
    const double scaled = std::round(double(value) * 32768.0);
    // NaN rounds to NaN; it is silence.
    if (!(scaled == scaled))
        return 0;
    return int16_t(std::clamp(scaled, -32768.0, 32767.0));
}

} // namespace

DynamicSoundSource::DynamicSoundSource()
    : m_ring(std::make_unique<int16_t[]>(2 * size_t(kRingFrames)))
{
}

// The caller holds m_lock. Equal indices mean empty, and a negative difference means the ring has
// wrapped: with capacity 8192, read 8000 and write 100 it is -7900 + 8192 = 292 frames.
int32_t DynamicSoundSource::bufferedLocked() const
{
    if (m_capacity == kCapacityUnset)
        return 0;
    const int32_t buffered = m_write - m_read;
    return buffered < 0 ? buffered + m_capacity : buffered;
}

int32_t DynamicSoundSource::bufferedSamples() const
{
    Locker hold(&m_lock);
    return bufferedLocked();
}

// Frames are 4 bytes, and a wrapped ring takes two runs. A null destination still consumes the
// frames and counts them in m_totalRead.
int32_t DynamicSoundSource::decode(uint8_t* destination, int32_t count)
{
    Locker hold(&m_lock);
    const int32_t buffered = bufferedLocked();
    const int32_t n = std::min(std::max(count, 0), buffered);
    for (int32_t done = 0; done < n;) {
        const int32_t run = std::min(n - done, m_capacity - m_read);
        if (destination)
            std::memcpy(destination + size_t(done) * 4, m_ring.get() + 2 * size_t(m_read), size_t(run) * 4);
        done += run;
        m_read += run;
        if (m_read >= m_capacity)
            m_read = 0;
    }
    m_totalRead += n;
    return n;
}

void DynamicSoundSource::restart(bool clearEnded)
{
    Locker hold(&m_lock);
    m_totalRead = 0;
    m_backlog = bufferedLocked();
    if (clearEnded)
        m_ended = false;
}

void DynamicSoundSource::append(const uint8_t* bytes, uint32_t length, bool littleEndian, int32_t mixerFrames)
{
    Locker hold(&m_lock);
    if (m_ended)
        return;
    const int32_t frames = int32_t(std::min<uint32_t>(length / 8, uint32_t(kRingFrames)));
    m_largestDelivery = std::max(m_largestDelivery, frames);
    // The capacity aimed at is twice the largest delivery plus a margin that starts above 2048
    // frames: 2048 gives max(mixerFrames, 4096), while 8192 already gives nearly the whole ring.
    const double grown
        = std::round(std::pow(double(std::max(0, m_largestDelivery - kFullDeliveryFrames)), 1.1727));
    const double target = std::clamp(
        std::max(double(mixerFrames), grown + 2.0 * m_largestDelivery), 0.0, double(kRingFrames));
    if (m_capacity == kCapacityUnset || m_capacity < int32_t(target)) {
        // A ring that grows while it wraps keeps what it holds in order.
        const int32_t buffered = bufferedLocked();
        // Wrapped frames continue at the old capacity's end, so raising it alone would put stale
        // samples in their middle. With capacity 8, read 6 and write 2, frames 6, 7, 0, 1 move to
        // the front, leaving read 0 and write 4.
        if (m_capacity != kCapacityUnset && m_write < m_read && buffered > 0) {
            std::rotate(
                m_ring.get(), m_ring.get() + 2 * size_t(m_read), m_ring.get() + 2 * size_t(m_capacity));
            m_read = 0;
            m_write = buffered;
        }
        m_capacity = std::max(int32_t(target), 1);
    }
    int16_t* ring = m_ring.get();
    for (int32_t i = 0; i < frames; ++i) {
        ring[2 * size_t(m_write)] = sampleOf(floatAt(bytes + 8 * size_t(i), littleEndian));
        ring[2 * size_t(m_write) + 1] = sampleOf(floatAt(bytes + 8 * size_t(i) + 4, littleEndian));
        if (++m_write >= m_capacity)
            m_write = 0;
    }
    m_backlog -= frames;
}

bool DynamicSoundSource::wantsMore() const
{
    Locker hold(&m_lock);
    if (m_ended)
        return false;
    const int32_t capacity = m_capacity == kCapacityUnset ? kRingFrames : m_capacity;
    // Below this mark a delivery no larger than the largest so far fits without m_write catching
    // up with m_read, which would read as empty. Capacity 4096 and largest 2048 ask while under
    // 2048 are buffered.
    return bufferedLocked() < capacity - m_largestDelivery;
}

double DynamicSoundSource::position() const
{
    Locker hold(&m_lock);
    // Right after a restart the buffered count and the backlog cancel out, so the position begins
    // at 0.
    return double(m_totalRead + bufferedLocked() - std::max<int64_t>(m_backlog, 0));
}

void DynamicSoundSource::end()
{
    Locker hold(&m_lock);
    m_ended = true;
}

bool DynamicSoundSource::ended() const
{
    Locker hold(&m_lock);
    return m_ended;
}

bool DynamicSoundSource::exhausted() const
{
    Locker hold(&m_lock);
    return m_ended && bufferedLocked() == 0;
}

int32_t DynamicSoundSource::capacity() const
{
    Locker hold(&m_lock);
    return m_capacity;
}
