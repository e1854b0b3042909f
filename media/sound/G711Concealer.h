// media/sound/G711Concealer.h
//
// G711Concealer: packet-loss concealment over decoded G.711 frames by pitch
// waveform replication. Good frames feed a 990-sample history; the first
// lost frame freezes a copy of it (the pitch buffer), finds the pitch
// period by correlation and replays the last period; the second and third
// losses widen the replayed stretch to two and three periods; from the
// second on each concealed frame is attenuated (0.2 less gain per lost
// frame, sloping within the frame), and from the seventh on it is silent.
// A good frame after a loss is cross-faded in from the synthetic signal
// over an overlap that grows 16 samples per lost frame.
//
// Both calls hand back, in place, the frameLen samples that end 30 samples
// before the newest history sample: the audio is delayed by 30 samples,
// which is what the first concealed frame's fade needs.
#pragma once

#include <cstdint>

class G711Concealer {
public:
    static constexpr int kHistoryLength = 990;
    static constexpr int kDelay = 30;

    G711Concealer() { init(0); }

    // Clears every state, history included, for frames of frameLen
    // samples (1..990).
    void init(int frameLen);
    int frameLength() const { return m_frameLen; }
    // A received frame of frameLen samples, in place.
    void addGoodFrame(int16_t* frame);
    // A lost frame: frameLen samples of concealment into out.
    void concealFrame(int16_t* out);

private:
    void findPitch();
    void synthesise(int16_t* out, int count);
    void scale(int16_t* out) const;
    void save(int16_t* frame);
    // out[i] = a[i] faded out plus b[i] faded in over count samples.
    static void overlapAdd(const int16_t* a, const int16_t* b, int16_t* out, int count);

    int16_t m_erasedCount = 0;
    int16_t m_overlapLen = 0;
    int16_t m_pitchOffset = 0;
    int16_t m_pitch = 0;
    int16_t m_pitchBufLen = 0;
    // The pitch buffer ends at kHistoryLength; its used part starts here.
    int16_t m_pitchBufStart = 0;
    int16_t m_frameLen = 0;
    double m_attenuationStep = 0;
    int16_t m_pitchBuf[kHistoryLength] {};
    int16_t m_lastQuarter[kDelay] {};
    int16_t m_history[kHistoryLength] {};
    // The history followed by the frame being saved.
    int16_t m_saveScratch[2 * kHistoryLength] {};

    static constexpr int kCorrelationLen = 640;
    static constexpr int kSearchLen = 700;
    static constexpr int kLagSpan = 40;
    static constexpr int kMaxPitch = 60;
    static constexpr int kOverlapIncrement = 16;
};
