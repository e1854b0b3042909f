// media/sound/G711Concealer.cpp
#include "media/sound/G711Concealer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr double kAttenuationPerFrame = 0.2;

int16_t saturate(double value)
{
    return int16_t(std::clamp(value, -32768.0, 32767.0));
}

} // namespace

void G711Concealer::init(int frameLen)
{
    m_erasedCount = 0;
    m_overlapLen = 0;
    m_pitchOffset = 0;
    m_pitch = 0;
    m_pitchBufLen = 0;
    m_pitchBufStart = kHistoryLength;
    m_frameLen = int16_t(std::clamp(frameLen, 0, kHistoryLength));
    m_attenuationStep = m_frameLen ? kAttenuationPerFrame / (2.0 * m_frameLen) : 0;
    std::memset(m_pitchBuf, 0, sizeof m_pitchBuf);
    std::memset(m_lastQuarter, 0, sizeof m_lastQuarter);
    std::memset(m_history, 0, sizeof m_history);
}

void G711Concealer::overlapAdd(const int16_t* a, const int16_t* b, int16_t* out, int count)
{
    if (count <= 0)
        return;
    const double step = 1.0 / count;
    double wa = 1.0 - step;
    double wb = step;
    for (int i = 0; i < count; ++i) {
        out[i] = saturate(wa * a[i] + wb * b[i]);
        wa -= step;
        wb += step;
    }
}

void G711Concealer::synthesise(int16_t* out, int count)
{
    for (int i = 0; i < count; ++i) {
        out[i] = m_pitchBuf[m_pitchBufStart + m_pitchOffset];
        if (++m_pitchOffset >= m_pitchBufLen)
            m_pitchOffset = 0;
    }
}

void G711Concealer::scale(int16_t* out) const
{
    // The gain at the frame's first sample, from the count before this
    // frame's increment; it then slopes down sample by sample.
    double gain = 1.0 - kAttenuationPerFrame * (m_erasedCount - 1);
    for (int i = 0; i < m_frameLen; ++i) {
        out[i] = int16_t(out[i] * gain);
        gain -= m_attenuationStep;
    }
}

// The lag of the 640-sample window at the end of the pitch buffer that
// best matches the window 20 to 60 samples before it. The score squares
// the correlation, so a strongly anti-phase lag also scores high.
void G711Concealer::findPitch()
{
    const int16_t* r = m_pitchBuf + kHistoryLength - kSearchLen;
    const int16_t* l = m_pitchBuf + kHistoryLength - kCorrelationLen;
    auto score = [](double c, double e) { return c * c / std::max(e, 250.0); };

    // Coarse: every second lag over every second sample; later lags win ties.
    double energy = 0;
    for (int k = 0; k < kCorrelationLen; k += 2)
        energy += double(r[k]) * r[k];
    int best = 0;
    double bestScore = -1;
    for (int j = 0; j <= kLagSpan; j += 2) {
        double c = 0;
        for (int k = 0; k < kCorrelationLen; k += 2)
            c += double(r[j + k]) * l[k];
        const double s = score(c, energy);
        if (s >= bestScore) {
            bestScore = s;
            best = j;
        }
        energy += double(r[j + kCorrelationLen]) * r[j + kCorrelationLen] - double(r[j]) * r[j];
    }

    // Fine: the neighbours over every sample; a later lag must do better.
    const int from = std::max(best - 1, 0);
    const int to = std::min(kLagSpan, best + 1);
    int fine = from;
    bestScore = -1;
    for (int j = from; j <= to; ++j) {
        double c = 0;
        double e = 0;
        for (int k = 0; k < kCorrelationLen; ++k) {
            c += double(r[j + k]) * l[k];
            e += double(r[j + k]) * r[j + k];
        }
        const double s = score(c, e);
        if (s > bestScore) {
            bestScore = s;
            fine = j;
        }
    }
    m_pitch = int16_t(kMaxPitch - fine);
}

void G711Concealer::concealFrame(int16_t* out)
{
    const int end = kHistoryLength;
    switch (m_erasedCount) {
    case 0:
        std::memcpy(m_pitchBuf, m_history, sizeof m_pitchBuf);
        findPitch();
        m_overlapLen = int16_t(m_pitch / 4);
        std::memcpy(m_lastQuarter, m_pitchBuf + end - m_overlapLen, size_t(m_overlapLen) * 2);
        m_pitchOffset = 0;
        m_pitchBufLen = m_pitch;
        m_pitchBufStart = int16_t(end - m_pitchBufLen);
        // The replayed period's end blends into what preceded its start, so
        // the loop has no step at its seam.
        overlapAdd(m_lastQuarter, m_pitchBuf + m_pitchBufStart - m_overlapLen,
            m_pitchBuf + end - m_overlapLen, m_overlapLen);
        std::memcpy(
            m_history + end - m_overlapLen, m_pitchBuf + end - m_overlapLen, size_t(m_overlapLen) * 2);
        synthesise(out, m_frameLen);
        break;
    case 1:
    case 2: {
        // The old stretch's continuation fades into the widened one; both
        // start at the same phase, so the offset is kept across the tail.
        int16_t tail[kDelay];
        const int16_t savedOffset = m_pitchOffset;
        synthesise(tail, m_overlapLen);
        m_pitchOffset = savedOffset;
        while (m_pitchOffset > m_pitch)
            m_pitchOffset = int16_t(m_pitchOffset - m_pitch);
        m_pitchBufLen = int16_t(m_pitchBufLen + m_pitch);
        m_pitchBufStart = int16_t(end - m_pitchBufLen);
        overlapAdd(m_lastQuarter, m_pitchBuf + m_pitchBufStart - m_overlapLen,
            m_pitchBuf + end - m_overlapLen, m_overlapLen);
        synthesise(out, m_frameLen);
        overlapAdd(tail, out, out, std::min<int>(m_overlapLen, m_frameLen));
        scale(out);
        break;
    }
    case 3:
    case 4:
    case 5:
        synthesise(out, m_frameLen);
        scale(out);
        break;
    default:
        std::memset(out, 0, size_t(m_frameLen) * 2);
        break;
    }
    m_erasedCount = int16_t(std::min(m_erasedCount + 1, 6));
    save(out);
}

void G711Concealer::addGoodFrame(int16_t* frame)
{
    if (m_erasedCount > 0) {
        const int n = std::min(m_overlapLen + (m_erasedCount - 1) * kOverlapIncrement, int(m_frameLen));
        int16_t synthetic[kHistoryLength];
        synthesise(synthetic, n);
        const double gain = std::max(0.0, 1.0 - kAttenuationPerFrame * (m_erasedCount - 1));
        const double step = n > 0 ? 1.0 / n : 0;
        double wSynthetic = (1.0 - step) * gain;
        double wGood = step;
        for (int i = 0; i < n; ++i) {
            frame[i] = saturate(wSynthetic * synthetic[i] + wGood * frame[i]);
            wSynthetic -= gain * step;
            wGood += step;
        }
        m_erasedCount = 0;
    }
    save(frame);
}

void G711Concealer::save(int16_t* frame)
{
    // History then frame; the output is the frameLen samples ending kDelay
    // before the newest, and the history keeps the newest 990. Built in one
    // line so a frame longer than 960 samples still finds its delayed head.
    const int n = m_frameLen;
    std::memcpy(m_saveScratch, m_history, sizeof m_history);
    std::memcpy(m_saveScratch + kHistoryLength, frame, size_t(n) * 2);
    std::memcpy(m_history, m_saveScratch + n, sizeof m_history);
    std::memcpy(frame, m_saveScratch + kHistoryLength - kDelay, size_t(n) * 2);
}
