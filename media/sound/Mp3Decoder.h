// media/sound/Mp3Decoder.h
//
// Mp3Decoder (codec 2): MP3 frames through libmad, converted to the
// sound's declared rate and channel count. start finds the MP3 data's own
// rate and channels (from the format word for a stream, whose blocks carry
// no whole file, else from the first valid header), and with the recount
// flag rescales the definition's sampleCount to the declared rate.
//
// Skipping walks frame headers without decoding while the target is more
// than 10,368 samples (nine frames) ahead; the rest is decoded and
// dropped, which primes libmad's bit reservoir. Rate conversion holds the
// newest input frame for each output frame by a phase accumulator (minus
// the declared rate per input frame, plus the MP3 rate per output frame),
// through a 32-frame history ring.
//
// libmad reads a frame's reservoir share for the next frame from the next
// frame's header, so a stream block's last frame is decoded only when the
// next block comes, with that block's first bytes behind it; what is left
// of a block when the next one starts (a few frames at most) goes first.
//
// A whole sound's decoder may pass over samples without decoding them
// (pass) once one decode from the data's start has shown the frames the
// samples come from to be Layer III frames of one kind, one after another,
// each decoded without fault. The next decode then re-primes: a fresh
// libmad state fed from far enough before the frame it stands in (a frame
// or two whose output the state keeps, behind 511 bytes of main data for
// the bit reservoir), that output dropped, the synthesis phase set as the
// count of frames since the start puts it. What libmad keeps from a frame
// reaches no further back than that, so the output is the same bytes.
//
// status (state()): 0 PCM produced, 1 needs input, 2 nothing to do, 3 no
// data to decode, 4 error (the rest of a request is zero-filled).
#pragma once

#include "media/sound/SoundDecoder.h"

#include <memory>

struct Mp3Decoding;

class Mp3Decoder final : public SoundDecoder {
public:
    static constexpr int kStatusPcm = 0;
    static constexpr int kStatusNeedsInput = 1;
    static constexpr int kStatusIdle = 2;
    static constexpr int kStatusError = 4;
    static constexpr int kLongestFrame = 2881;
    // What of a stream block is left undecoded when the next one comes.
    static constexpr int kCarryCapacity = 4 * kLongestFrame;

    Mp3Decoder();
    ~Mp3Decoder() override;
    void start(SoundDefinition* definition, bool restart, bool recount) override;
    void shortDecodeNotice(SoundDefinition* definition) override;
    int32_t decode(uint8_t* destination, int32_t count) override;
    int state() const override { return m_status; }
    int32_t pass(int32_t count) override;

    int32_t mp3Rate() const { return m_mp3Rate; }
    int32_t mp3Channels() const { return m_mp3Channels; }

private:
    void restartDecoding();
    void findRateAndChannels();
    void recountSamples();
    // Feeds libmad from the next frame offset; false when no data is left.
    bool feed();
    // A stream block's last frame, held back from the block before, fed
    // with the first bytes of this one behind it.
    void feedCarriedFrame();
    // What libmad has not read of the block before, kept to go first.
    void holdRemainder();
    // The data moved (a growing download buffer): input from the same offset.
    void rebaseIfMoved();
    // Decodes one more frame into the PCM buffer; false at the end.
    bool refill();
    // The next input frame (stereo; mono duplicated); false at the end.
    bool nextInput(int16_t* frame);
    int32_t skip(int32_t count);
    int32_t produce(int16_t* out, int32_t count);
    // A frame of this decode from the data's start came out (decoded, or
    // not for want of its reservoir): counted, and checked against the
    // clean frames.
    void noteFrame(int32_t offset, bool decoded);
    bool canPass() const;
    // Puts libmad where decoding up to the passed-to sample would have.
    void reprime();

    std::unique_ptr<Mp3Decoding> m_mad;
    // Decoded PCM: up to 10,240 bytes of stereo 16-bit frames.
    int16_t m_pcm[5120] {};
    int32_t m_pcmFrames = 0;
    int32_t m_pcmRead = 0;
    int32_t m_nextFrameOffset = 0;
    int32_t m_pendingSkip = 0;
    int32_t m_mp3Rate = 44100;
    int32_t m_mp3Channels = 2;
    int m_status = kStatusIdle;
    int16_t m_history[32][2] {};
    int m_historyNewest = 0;
    int64_t m_phase = 0;
    bool m_fedTail = false;
    bool m_feedingCarry = false;
    uint8_t m_carry[kCarryCapacity] {};
    int32_t m_carryLength = 0;
    int32_t m_carryFedLength = 0;
    // Frames from the data's start found clean (see pass): how many, where
    // the next begins, their sample count and the header bits they share.
    const uint8_t* m_cleanData = nullptr;
    int32_t m_cleanLength = 0;
    int32_t m_cleanFrames = 0;
    int32_t m_cleanEnd = 0;
    int32_t m_frameSamples = 0;
    uint32_t m_frameKind = 0;
    // This decode began at the data's start and every frame since came out
    // where the headers put it: the samples read are m_runFrames frames'.
    bool m_runFromStart = false;
    bool m_priming = false;
    int32_t m_runFrames = 0;
    int32_t m_tailOffset = 0;
    // Passing: libmad stands where it was; the samples of the data passed
    // to (the start's delay included).
    bool m_passing = false;
    int64_t m_passedTo = 0;
    // The block being read: what a stream's next start carries over from.
    const uint8_t* m_blockData = nullptr;
    int32_t m_blockLength = 0;
};
