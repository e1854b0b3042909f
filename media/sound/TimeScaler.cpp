// media/sound/TimeScaler.cpp
//
// The output buffer holds outFrame samples to emit followed by overlap
// samples carried into the next frame; a frame never needs more than
// inFrame + overlap of it, and inFrame stays below the input capacity
// (ratios are at most 2 and outFrame at most 1480 in the table).
#include "media/sound/TimeScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kWindowPi = 3.14159265358979323846;

struct RateFrame {
    int rate;
    int outFrame;
};
constexpr RateFrame kFrameLengths[] = {
    { 8000, 270 },
    { 10000, 270 },
    { 11000, 360 },
    { 11025, 360 },
    { 12000, 370 },
    { 16000, 510 },
    { 22000, 730 },
    { 22050, 730 },
    { 44000, 1200 },
    { 44100, 1480 },
};

} // namespace

int TimeScaler::frameLengthForRate(int rate)
{
    for (const RateFrame& row : kFrameLengths)
        if (row.rate == rate)
            return row.outFrame;
    return int(rate / 30.625);
}

void TimeScaler::setup(int rate, double ratio)
{
    m_rate = rate;
    m_ratio = std::max(ratio, 1.0);
    m_pending = 0;
    const int outFrame = std::clamp(frameLengthForRate(rate), 1, kOutputCapacity / 4);
    m_overlap = 0;
    m_outFrame = outFrame;
    m_inFrame = std::min(int(m_ratio * m_outFrame), kInputCapacity);
    if (m_pendingBuffer.size() < size_t(m_inFrame) + 512)
        m_pendingBuffer.assign(size_t(m_inFrame) + 512, 0);
}

void TimeScaler::setRatio(double ratio)
{
    m_ratio = std::max(ratio, 1.0);
    m_inFrame = std::min(int(m_ratio * m_outFrame), kInputCapacity);
    if (m_pendingBuffer.size() < size_t(m_inFrame) + 512) {
        m_pending = 0;
        m_pendingBuffer.assign(size_t(m_inFrame) + 512, 0);
    }
    // Pending input beyond a smaller frame is run at the next call.
}

void TimeScaler::emit(int16_t* dst) const
{
    for (int i = 0; i < m_outFrame; ++i) {
        const double v = m_output[i];
        dst[i] = v > 32767 ? 32767 : v < -32767 ? -32767 : int16_t(v);
    }
}

int TimeScaler::frame(const int16_t* src, int16_t* dst, int offset)
{
    const int in = m_inFrame;
    const int out = m_outFrame;
    if (in == out) {
        if (m_overlap == 0) {
            std::memcpy(dst, src, size_t(out) * 2);
            return 0;
        }
        std::memmove(m_output, m_output + out, size_t(m_overlap) * sizeof(double));
        for (int i = 0; i < in; ++i)
            m_output[m_overlap + i] = src[i];
        emit(dst);
        return offset;
    }
    for (int i = 0; i < in; ++i)
        m_input[i] = src[i];
    if (2 * out < in + m_overlap) {
        if (offset < 0) {
            double best = -1e37;
            offset = 0;
            for (int i = 0; i < in - out; ++i) {
                double c = 0;
                for (int k = 0; k < m_overlap; ++k)
                    c += m_output[out + k] * m_input[i + k];
                if (c > best) {
                    best = c;
                    offset = i;
                }
            }
        }
        offset = std::clamp(offset, 0, std::max(in - out - 1, 0));
        for (int k = 0; k < m_overlap; ++k) {
            const double w = (std::cos(k * kWindowPi / m_overlap) + 1) / 2;
            m_output[k] = w * m_output[out + k] + (1 - w) * m_input[k + offset];
        }
        const int rest = in - m_overlap - offset;
        for (int i = 0; i < rest; ++i)
            m_output[m_overlap + i] = m_input[m_overlap + offset + i];
        m_overlap = in - offset - out;
    } else {
        std::memmove(m_output, m_output + out, size_t(m_overlap) * sizeof(double));
        for (int i = 0; i < in; ++i)
            m_output[m_overlap + i] = m_input[i];
        m_overlap = in + m_overlap - out;
        offset = 0;
    }
    m_overlap = std::clamp(m_overlap, 0, kOutputCapacity - kInputCapacity);
    emit(dst);
    return offset;
}

bool TimeScaler::process(
    const int16_t* src, uint32_t count, int16_t* dst, uint32_t* room, bool flush, int* spliceOffset)
{
    const uint32_t in = uint32_t(m_inFrame);
    const uint32_t total = count + m_pending;
    uint32_t needed = uint32_t(m_outFrame) * (total / in);
    uint32_t flushShare = 0;
    if (flush)
        flushShare = std::min(uint32_t((total % in) / m_ratio), uint32_t(m_outFrame));
    needed += flushShare;
    if (*room < needed) {
        *room = needed;
        return false;
    }
    int result = -1;
    uint32_t used = 0;
    int16_t* at = dst;
    if (m_pending > 0) {
        // After a ratio change shrank the frame, what is pending may already
        // fill one: it is run as it stands (the samples past the frame go).
        const uint32_t take = m_pending >= in ? 0 : std::min(count, in - m_pending);
        std::memcpy(m_pendingBuffer.data() + m_pending, src, size_t(take) * 2);
        m_pending += take;
        used = take;
        if (m_pending >= in) {
            result = frame(m_pendingBuffer.data(), at, *spliceOffset);
            at += m_outFrame;
            m_pending = 0;
        }
    }
    while (used < count) {
        if (count - used < in) {
            m_pending = count - used;
            std::memcpy(m_pendingBuffer.data(), src + used, size_t(m_pending) * 2);
            break;
        }
        frame(src + used, at, -1);
        at += m_outFrame;
        used += in;
    }
    if (flush && m_pending > 0) {
        std::fill(m_pendingBuffer.begin() + m_pending, m_pendingBuffer.begin() + in, int16_t(0));
        std::vector<int16_t> temporary(static_cast<size_t>(m_outFrame));
        frame(m_pendingBuffer.data(), temporary.data(), -1);
        std::memcpy(at, temporary.data(), size_t(flushShare) * 2);
        m_pending = 0;
    }
    *room = needed;
    *spliceOffset = result;
    return true;
}
