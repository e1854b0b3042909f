// media/sound/TimeScaler.h
//
// TimeScaler: shortens 16-bit mono audio by a ratio (at least 1) without
// changing its pitch, by waveform-similarity overlap-add. Input comes in
// frames of inFrame = outFrame x ratio samples; each frame's excess is cut
// where the new input best continues the previous output (cross-
// correlation over the overlap) and cross-faded there. Samples short of a
// frame wait in the pending buffer for the next call.
#pragma once

#include <cstdint>
#include <vector>

class TimeScaler {
public:
    TimeScaler(int rate, double ratio) { setup(rate, ratio); }

    static int frameLengthForRate(int rate);
    void setup(int rate, double ratio);
    void setRatio(double ratio);
    // count samples of src into dst; *room in: what dst holds, out: what
    // was (or would be) written. With flush, pending input is padded out.
    // *spliceOffset in: the offset to splice the frame that completes the
    // pending input at (-1 to search); out: that frame's offset (-1 when
    // none completed). False, with *room the samples needed, when dst is
    // too small.
    bool process(
        const int16_t* src, uint32_t count, int16_t* dst, uint32_t* room, bool flush, int* spliceOffset);

    int rate() const { return m_rate; }
    double ratio() const { return m_ratio; }
    int outFrame() const { return m_outFrame; }
    int inFrame() const { return m_inFrame; }
    uint32_t pending() const { return m_pending; }
    const int16_t* pendingSamples() const { return m_pendingBuffer.data(); }

private:
    // One frame of inFrame samples to outFrame samples; answers the offset.
    int frame(const int16_t* src, int16_t* dst, int offset);
    void emit(int16_t* dst) const;

    static constexpr int kInputCapacity = 3000;
    static constexpr int kOutputCapacity = 6000;

    int m_rate = 8000;
    int m_outFrame = 0;
    int m_inFrame = 0;
    double m_ratio = 1;
    int m_overlap = 0;
    uint32_t m_pending = 0;
    std::vector<int16_t> m_pendingBuffer;
    double m_input[kInputCapacity] {};
    double m_output[kOutputCapacity] {};
};
