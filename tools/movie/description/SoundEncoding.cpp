// tools/movie/description/SoundEncoding.cpp
#include "tools/movie/description/SoundEncoding.h"

#include "media/sound/AdpcmTables.h"
#include "media/sound/G711.h"
#include "media/sound/Mp3FrameHeader.h"
#include "media/sound/NellyCodec.h"
#include "tools/movie/BitWriter.h"

#include <lame/lame.h>
#include <speex/speex.h>

#include <algorithm>
#include <cstring>

namespace qmvwriter {

namespace {

// Encodes PCM tone bytes into one of seven sound codings, either as one whole sound (encodeSound)
// or as a list of blocks paced by movie frames (encodeStream). Both first refuse stereo for the
// mono codecs, then build the format byte, pass PCM bytes through unchanged, and convert them to
// 16-bit samples for the other codings. Nellymoser and MP3 streams are encoded in one go and their
// codec frames dealt out to blocks, while ADPCM, Speex and G.711 streams are cut into parts first
// and encoded part by part. Encoder failures surface as EncodeError.
constexpr int kAdpcmCodeSize = 4;

uint8_t codecId(SoundCoding coding)
{
    switch (coding) {
    case SoundCoding::Pcm:
        return 3;
    case SoundCoding::Adpcm:
        return 1;
    case SoundCoding::Mp3:
        return 2;
    case SoundCoding::Nellymoser:
        return 6;
    case SoundCoding::Speex:
        return 11;
    case SoundCoding::ALaw:
        return 7;
    case SoundCoding::MuLaw:
        return 8;
    }
    // Reached only by a value that is none of the enumerators.
    return 3;
}

// The format byte: the codec over the PCM byte's rate and layout bits;
// every compressed codec is flagged 16-bit.
uint8_t formatByte(SoundCoding coding, const ToneFormat& format)
{
    const uint8_t pcm = pcmFormatByte(format);
    // Keeps the low four bits of the PCM byte and forces bit 1 on for compressed codings. For MP3
    // with a low nibble of 0x0D this gives 0x0F, and the whole byte becomes 2 << 4 | 0x0F = 0x2F.
    const uint8_t layout = uint8_t(pcm & 0x0F) | (coding == SoundCoding::Pcm ? 0 : 0x02);
    return uint8_t(codecId(coding) << 4 | layout);
}

std::vector<int16_t> toSamples(const std::vector<uint8_t>& bytes)
{
    // A trailing odd byte is dropped: 5 bytes give 2 samples. The copy takes the bytes in the
    // machine's own order.
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

// Packs values most significant bit first, with no alignment between them. Here used counts the
// bits written so far, and a new zero byte starts whenever it reaches a multiple of 8, so the tail
// of the last byte is zero. Putting 2 in two bits gives 0x80; a further 1 in one bit makes it
// 0xA0.
struct MsbBits {
    std::vector<uint8_t> bytes;
    int used = 0;
    void put(uint32_t value, int bits)
    {
        for (int b = bits - 1; b >= 0; --b) {
            if (used % 8 == 0)
                bytes.push_back(0);
            if ((value >> b) & 1)
                bytes.back() |= uint8_t(0x80 >> (used % 8));
            ++used;
        }
    }
};

// Greedy codes from the sign down, each decoded at once so the encoder's
// prediction stays the decoder's.
std::vector<uint8_t> encodeAdpcm(const std::vector<int16_t>& samples, int channels)
{
    MsbBits out;
    // The data opens with the code size less 2, in two bits: 4 is stored as 2.
    out.put(kAdpcmCodeSize - 2, 2);
    adpcm::Channel state[2];
    // Counts one sample per channel; an incomplete last group is left out.
    const size_t frames = samples.size() / size_t(channels);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const int32_t sample = samples[i * size_t(channels) + size_t(c)];
            // At a packet start the channel's sample is stored raw with its current step index,
            // and no code is written. The prediction restarts from the exact sample while the
            // index carries over. Because i counts groups, both channels of a stereo sound start
            // their packets together.
            if (i % adpcm::kPacketSamples == 0) {
                state[c].sample = sample;
                out.put(uint16_t(int16_t(sample)), 16);
                out.put(uint32_t(state[c].index), 6);
                continue;
            }
            const int32_t step = adpcm::kSteps[state[c].index];
            int32_t diff = sample - state[c].sample;
            uint32_t code = 0;
            if (diff < 0) {
                code = 1u << (kAdpcmCodeSize - 1);
                diff = -diff;
            }
            // The bits below the sign stand for step, step / 2 and step / 4, taken whenever they
            // still fit. With a step of 16 and a difference of -21 the sign gives 8, 16 fits (4,
            // leaving 5), 8 does not, 4 does (1), so the code is 13. A difference too large for
            // the step simply sets all three bits.
            for (int k = 0; k < kAdpcmCodeSize - 1; ++k)
                if (diff >= (step >> k)) {
                    code |= 1u << (kAdpcmCodeSize - 2 - k);
                    diff -= step >> k;
                }
            state[c].apply(code, kAdpcmCodeSize);
            out.put(code, kAdpcmCodeSize);
        }
    return out.bytes;
}

struct Mp3Encoding {
    std::vector<uint8_t> frames;
    // Samples of lead-in before the real sound; encodeSound stores it ahead of the frames.
    int delay = 0;
};

Mp3Encoding encodeMp3(const std::vector<int16_t>& samples, const ToneFormat& format)
{
    lame_t lame = lame_init();
    if (!lame)
        throw EncodeError("the MP3 encoder cannot start");
    const int channels = format.stereo ? 2 : 1;
    lame_set_in_samplerate(lame, format.rate);
    // The same rate in and out keeps LAME from resampling to a rate that the format byte does not
    // state.
    lame_set_out_samplerate(lame, format.rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 128);
    // Otherwise LAME would put an information frame at the front, which splitFrames would count as
    // sound.
    lame_set_bWriteVbrTag(lame, 0);
    if (lame_init_params(lame) < 0) {
        // The handle is a plain pointer, so it has to be closed by hand before a throw.
        lame_close(lame);
        throw EncodeError("MP3 cannot carry a rate of " + std::to_string(format.rate));
    }
    const int n = int(samples.size()) / channels;
    // LAME's worst case for n samples per channel is 1.25 n + 7200 bytes; the rest is room for the
    // flush. For 44100 samples this is 55125 + 7200 + 16384 = 78709.
    std::vector<uint8_t> out(size_t(n) * 5 / 4 + 7200 + 16384);
    // For mono the same samples are passed as left and right. The flush that follows appends the
    // frames LAME still holds back, without which the end of the sound would be missing.
    int written = channels == 2
        ? lame_encode_buffer_interleaved(
            lame, const_cast<short*>(samples.data()), n, out.data(), int(out.size()))
        : lame_encode_buffer(lame, samples.data(), samples.data(), n, out.data(), int(out.size()));
    if (written >= 0)
        written += lame_encode_flush(lame, out.data() + written, int(out.size()) - written);
    Mp3Encoding result;
    // The encoder's delay plus the synthesis filter's 529 samples.
    result.delay = lame_get_encoder_delay(lame) + 529;
    // Only after the delay has been read, since that needs the open handle.
    lame_close(lame);
    if (written < 0)
        throw EncodeError("the MP3 encoder failed");
    out.resize(size_t(written));
    result.frames = std::move(out);
    return result;
}

// The MP3 data's frames: offset, length, samples.
struct Mp3Frame {
    size_t offset, length;
    int samples;
};
// Finds frames by their headers. A position without a usable header is skipped one byte at a time
// until the next one parses, and a last frame running past the data is cut to what is there. An
// accepted length is at least 1, so the loop always advances.
std::vector<Mp3Frame> splitFrames(const std::vector<uint8_t>& data)
{
    std::vector<Mp3Frame> frames;
    Mp3FrameHeader header;
    for (size_t i = 0; i + 4 <= data.size();) {
        if (!parseMp3FrameHeader(data.data() + i, &header) || header.lengthBytes() <= 0) {
            ++i;
            continue;
        }
        const size_t length = std::min(size_t(header.lengthBytes()), data.size() - i);
        frames.push_back({ i, length, header.samplesPerFrame });
        i += length;
    }
    return frames;
}

std::vector<uint8_t> encodeNellymoser(const std::vector<int16_t>& samples)
{
    NellyHandle* encoder = nullptr;
    if (NellyEncoder::create(&encoder) != 0)
        throw EncodeError("the Nellymoser encoder cannot start");
    // Rounds up to whole blocks of 256 samples, 64 bytes each, and the resize pads with silence.
    // 300 samples make 2 blocks, so 212 zeros are added and 128 bytes come out.
    const size_t blocks = (samples.size() + 255) / 256;
    std::vector<uint8_t> out(blocks * 64);
    std::vector<int16_t> padded(samples);
    padded.resize(blocks * 256);
    NellyStream stream;
    for (size_t b = 0; b < blocks; ++b) {
        // The stream is pointed at the next block and its positions reset, while one encoder
        // handle serves the whole sound.
        stream.pcm = padded.data() + b * 256;
        stream.bits = out.data() + b * 64;
        stream.length = 64;
        stream.writePos = 0;
        stream.writeBit = 0;
        stream.readPos = 0;
        NellyEncoder::encodeFrame(encoder, &stream);
    }
    NellyEncoder::destroy(&encoder);
    return out;
}

// Wideband frames of 320 samples, one continuous bit stream.
std::vector<uint8_t> encodeSpeex(const std::vector<int16_t>& samples)
{
    void* state = speex_encoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
    if (!state)
        throw EncodeError("the Speex encoder cannot start");
    SpeexBits bits;
    speex_bits_init(&bits);
    std::vector<uint8_t> out;
    std::vector<int16_t> frame(320);
    for (size_t at = 0; at < samples.size(); at += 320) {
        // Clears the previous frame's samples, so a short last frame ends in silence. 700 samples
        // make three frames, the last with 60 samples and 260 zeros.
        std::fill(frame.begin(), frame.end(), int16_t(0));
        std::copy(samples.begin() + long(at), samples.begin() + long(std::min(samples.size(), at + 320)),
            frame.begin());
        // The bits are not reset between frames, so frames follow one another without padding to a
        // byte.
        speex_encode_int(state, frame.data(), &bits);
    }
    out.resize(size_t(speex_bits_nbytes(&bits)));
    speex_bits_write(&bits, reinterpret_cast<char*>(out.data()), int(out.size()));
    speex_bits_destroy(&bits);
    speex_encoder_destroy(state);
    return out;
}

// One byte per sample, so the output length equals the sample count.
std::vector<uint8_t> encodeG711(const std::vector<int16_t>& samples, bool aLaw)
{
    std::vector<uint8_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        out[i] = aLaw ? G711::linearToALaw(samples[i]) : G711::linearToMuLaw(samples[i]);
    return out;
}

// The encoders for these codings take no channel count and would read interleaved stereo as one
// channel, so both entry points call this before encoding.
void needMono(SoundCoding coding, const ToneFormat& format)
{
    if (format.stereo && coding != SoundCoding::Pcm && coding != SoundCoding::Adpcm
        && coding != SoundCoding::Mp3)
        throw EncodeError("nellymoser, speex, alaw and mulaw sounds are mono");
}

} // namespace

SoundCoding parseSoundCoding(const std::string& name)
{
    static const std::pair<const char*, SoundCoding> kNames[]
        = { { "pcm", SoundCoding::Pcm }, { "adpcm", SoundCoding::Adpcm }, { "mp3", SoundCoding::Mp3 },
              { "nellymoser", SoundCoding::Nellymoser }, { "speex", SoundCoding::Speex },
              { "alaw", SoundCoding::ALaw }, { "mulaw", SoundCoding::MuLaw } };
    // The match is exact and case matters: "MP3" is refused.
    for (const auto& [text, coding] : kNames)
        if (name == text)
            return coding;
    throw EncodeError("format= is pcm, adpcm, mp3, nellymoser, speex, alaw or mulaw");
}

EncodedSound encodeSound(SoundCoding coding, const ToneFormat& format, const std::vector<uint8_t>& bytes)
{
    needMono(coding, format);
    EncodedSound out;
    out.formatByte = formatByte(coding, format);
    const int channels = format.stereo ? 2 : 1;
    if (coding == SoundCoding::Pcm) {
        const size_t frameBytes = size_t((format.sixteenBit ? 2 : 1) * channels);
        // Counts samples per channel: 4000 bytes of 16-bit stereo are 1000.
        out.sampleCount = uint32_t(bytes.size() / frameBytes);
        out.data = bytes;
        return out;
    }
    const std::vector<int16_t> samples = toSamples(bytes);
    // Taken from the input, so silence that a codec adds to fill its last block is not counted.
    out.sampleCount = uint32_t(samples.size() / size_t(channels));
    switch (coding) {
    case SoundCoding::Adpcm:
        out.data = encodeAdpcm(samples, channels);
        break;
    case SoundCoding::Mp3: {
        const Mp3Encoding mp3 = encodeMp3(samples, format);
        // The delay goes first, low byte then high byte: 1105 becomes 0x51, 0x04.
        out.data = { uint8_t(mp3.delay), uint8_t(mp3.delay >> 8) };
        out.data.insert(out.data.end(), mp3.frames.begin(), mp3.frames.end());
        break;
    }
    case SoundCoding::Nellymoser:
        out.data = encodeNellymoser(samples);
        break;
    case SoundCoding::Speex:
        out.data = encodeSpeex(samples);
        break;
    case SoundCoding::ALaw:
    case SoundCoding::MuLaw:
        out.data = encodeG711(samples, coding == SoundCoding::ALaw);
        break;
    // PCM has already returned above; the case only completes the switch.
    case SoundCoding::Pcm:
        break;
    }
    return out;
}

EncodedStream encodeStream(
    SoundCoding coding, const ToneFormat& format, const std::vector<uint8_t>& bytes, uint16_t samplesPerFrame)
{
    needMono(coding, format);
    EncodedStream out;
    out.formatByte = formatByte(coding, format);
    out.samplesPerFrame = samplesPerFrame;
    const int channels = format.stereo ? 2 : 1;
    // A share of zero would keep the loops below from advancing, so at least one sample is used;
    // the result still reports the value given.
    const size_t perFrame = size_t(std::max<int>(samplesPerFrame, 1));
    if (coding == SoundCoding::Pcm) {
        const size_t frameBytes = size_t((format.sixteenBit ? 2 : 1) * channels);
        // Cuts on whole sample groups, and the last block may be shorter.
        for (size_t at = 0; at < bytes.size(); at += perFrame * frameBytes)
            out.blocks.emplace_back(bytes.begin() + long(at),
                bytes.begin() + long(std::min(bytes.size(), at + perFrame * frameBytes)));
        return out;
    }
    const std::vector<int16_t> samples = toSamples(bytes);
    const size_t frames = samples.size() / size_t(channels);
    // Takes positions and counts per channel and scales them to interleaved samples; the end is
    // clamped to the data, the start is not, so callers must keep it within the sound.
    auto slice = [&](size_t from, size_t count) {
        return std::vector<int16_t>(samples.begin() + long(from * size_t(channels)),
            samples.begin() + long(std::min(frames, from + count) * size_t(channels)));
    };
    if (coding == SoundCoding::Mp3) {
        // Whole MP3 frames a block, as many as keep the blocks' total at
        // or past each movie frame's share of samples.
        const Mp3Encoding mp3 = encodeMp3(samples, format);
        const std::vector<Mp3Frame> mp3Frames = splitFrames(mp3.frames);
        size_t next = 0;
        int64_t carried = 0;
        // The samples handed out so far are compared with the share due by the end of this movie
        // frame. With 1152-sample MP3 frames and 735 samples a movie frame, the first two blocks
        // take one frame each (2304 in total). The third is due 2205 and takes none, and the
        // fourth is due 2940 and takes one.
        for (size_t k = 0; next < mp3Frames.size(); ++k) {
            const int64_t due = int64_t(k + 1) * int64_t(perFrame);
            int samplesInBlock = 0;
            std::vector<uint8_t> body;
            while (next < mp3Frames.size() && carried < due) {
                const Mp3Frame& f = mp3Frames[next++];
                body.insert(body.end(), mp3.frames.begin() + long(f.offset),
                    mp3.frames.begin() + long(f.offset + f.length));
                samplesInBlock += f.samples;
                carried += f.samples;
            }
            // The block's own sample count, low byte first, then two zero bytes. A block without
            // MP3 frames is still stored as these four bytes, so block k stays with movie frame k.
            std::vector<uint8_t> block = { uint8_t(samplesInBlock), uint8_t(samplesInBlock >> 8), 0, 0 };
            block.insert(block.end(), body.begin(), body.end());
            out.blocks.push_back(std::move(block));
        }
        return out;
    }
    if (coding == SoundCoding::Nellymoser) {
        // Whole 256-sample blocks, as many as keep pace with the frames.
        const std::vector<uint8_t> all = encodeNellymoser(samples);
        size_t next = 0;
        for (size_t k = 0; next < all.size(); ++k) {
            const size_t due = (k + 1) * perFrame;
            std::vector<uint8_t> block;
            // Here next counts bytes, and 64 bytes stand for 256 samples. With 735 samples a
            // frame, the first block takes the starts 0, 256 and 512 and stops at 768. When the
            // share is below 256, some blocks come out empty but are still added to hold their
            // frame's place. The encoded data is a multiple of 64 bytes, so a copy never runs past
            // it.
            while (next < all.size() && next / 64 * 256 < due) {
                block.insert(block.end(), all.begin() + long(next), all.begin() + long(next + 64));
                next += 64;
            }
            out.blocks.push_back(std::move(block));
        }
        return out;
    }
    // Every part is encoded from a fresh state: an ADPCM block has its own code size and raw first
    // samples, and a Speex block is padded to whole 320-sample frames, so 735 samples become
    // three.
    for (size_t at = 0; at < frames; at += perFrame) {
        const std::vector<int16_t> part = slice(at, perFrame);
        switch (coding) {
        case SoundCoding::Adpcm:
            out.blocks.push_back(encodeAdpcm(part, channels));
            break;
        case SoundCoding::Speex:
            out.blocks.push_back(encodeSpeex(part));
            break;
        // Only A-law and mu-law get here, as the other codings have a case or returned earlier.
        default:
            out.blocks.push_back(encodeG711(part, coding == SoundCoding::ALaw));
            break;
        }
    }
    return out;
}

} // namespace qmvwriter
