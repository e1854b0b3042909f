// The main program's codecs end to end: a headless run with --wav of a
// movie with one sound of each codec (ADPCM, MP3, Nellymoser, Speex,
// A-law, mu-law, and a sound relabelled as AAC) and an MP3 stream. Each is
// compared with what it should sound like: ADPCM with a small model of the
// format, MP3 with libmpg123's decode of the same bytes, G.711 with its
// expansion 30 samples late; AAC is silent, and the stream plays to the
// end of the run, unbroken, while its timeline keeps to it.
#include "media/sound/AdpcmTables.h"
#include "media/sound/G711.h"
#include "tools/movie/Tone.h"
#include "tools/movie/description/SoundEncoding.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qmvwriter::SoundCoding;
using qmvwriter::ToneFormat;

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The left channel of the run's WAV file.
std::vector<int16_t> readLeft(const std::string& path)
{
    const std::vector<uint8_t> bytes = readFile(path);
    std::vector<int16_t> left;
    if (bytes.size() < 44)
        return left;
    for (size_t at = 44; at + 4 <= bytes.size(); at += 4)
        left.push_back(int16_t(bytes[at] | bytes[at + 1] << 8));
    return left;
}

// Stretches of sound separated by at least 0.05 s of silence.
struct SoundRun {
    size_t start, end;
};
std::vector<SoundRun> soundRuns(const std::vector<int16_t>& s)
{
    std::vector<SoundRun> runs;
    size_t quiet = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == 0) {
            ++quiet;
            continue;
        }
        if (runs.empty() || quiet >= 2205)
            runs.push_back({ i, i + 1 });
        runs.back().end = i + 1;
        quiet = 0;
    }
    return runs;
}

std::vector<uint8_t> encoded(SoundCoding coding, const ToneFormat& format, double hz, int ms)
{
    return qmvwriter::encodeSound(coding, format, qmvwriter::toneSamples(format, hz, ms, 0.5)).data;
}

// The mixer's rate doubling of 22,050 Hz mono: each sample twice, the
// first the mean of it and the one before (the first sample its own).
std::vector<int16_t> doubled(const std::vector<int16_t>& s)
{
    std::vector<int16_t> out;
    for (size_t k = 0; k < s.size(); ++k) {
        const int32_t before = k ? s[k - 1] : s[0];
        out.push_back(int16_t((before + s[k]) / 2));
        out.push_back(s[k]);
    }
    return out;
}

// The ADPCM format from its description: a 2-bit code size, packets of
// 4,096 samples opening with a 16-bit sample and a 6-bit index, then
// codes whose magnitude bits add the step shifted by their place.
std::vector<int16_t> adpcmModel(const std::vector<uint8_t>& data)
{
    size_t bit = 0;
    auto read = [&](int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++bit)
            v = v << 1 | ((data[bit / 8] >> (7 - bit % 8)) & 1);
        return v;
    };
    const int codeSize = int(read(2)) + 2;
    static const int8_t kIndex4[8] = { -1, -1, -1, -1, 2, 4, 6, 8 };
    EXPECT_EQ(codeSize, 4);
    std::vector<int16_t> out;
    int32_t sample = 0, index = 0;
    for (size_t n = 0; bit + size_t(n % 4096 ? codeSize : 22) <= data.size() * 8; ++n) {
        if (n % 4096 == 0) {
            sample = int16_t(read(16));
            index = int32_t(read(6));
        } else {
            const uint32_t code = read(codeSize);
            const int32_t step = adpcm::kSteps[index];
            int32_t delta = step >> 3;
            if (code & 4)
                delta += step;
            if (code & 2)
                delta += step >> 1;
            if (code & 1)
                delta += step >> 2;
            sample = std::clamp(sample + ((code & 8) ? -delta : delta), -32768, 32767);
            index = std::clamp(index + kIndex4[code & 7], 0, 88);
        }
        out.push_back(int16_t(sample));
    }
    return out;
}

std::vector<int16_t> mpg123Decode(const std::vector<uint8_t>& mp3)
{
    mpg123_init();
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(h);
    mpg123_format(h, 44100, MPG123_MONO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(h);
    std::vector<int16_t> out;
    std::vector<int16_t> chunk(8192);
    size_t done = 0;
    int result = mpg123_decode(
        h, mp3.data(), mp3.size(), reinterpret_cast<unsigned char*>(chunk.data()), chunk.size() * 2, &done);
    for (;;) {
        out.insert(out.end(), chunk.begin(), chunk.begin() + long(done / 2));
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            break;
        result = mpg123_decode(
            h, nullptr, 0, reinterpret_cast<unsigned char*>(chunk.data()), chunk.size() * 2, &done);
    }
    mpg123_delete(h);
    return out;
}

int worstDifference(const std::vector<int16_t>& played, size_t at, const std::vector<int16_t>& model,
    size_t from, size_t count)
{
    int worst = 0;
    for (size_t i = 0; i < count && at + i < played.size() && from + i < model.size(); ++i)
        worst = std::max(worst, std::abs(played[at + i] - model[from + i]));
    return worst;
}

// A stretch's run opens at its first non-zero sample, which may lie some
// samples into the sound (a tone starts at 0; G.711 plays 30 samples
// late): the sound's start is the best match of the model just before it.
struct Match {
    size_t at;
    int worst;
};
Match bestMatch(const std::vector<int16_t>& played, size_t runStart, const std::vector<int16_t>& model,
    size_t from, size_t count)
{
    Match best { runStart, 1 << 20 };
    for (size_t at = runStart - std::min<size_t>(runStart, 128); at <= runStart; ++at) {
        const int w = worstDifference(played, at, model, from, count);
        if (w < best.worst)
            best = { at, w };
    }
    return best;
}

TEST(CodecsEndToEnd, EachCodecIsHeardAsItsReferenceDecodesIt)
{
    const std::string dir = "/tmp/vh-codecs-test-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // The 5,512 Hz PCM sound 9 becomes codec 10 (AAC): its DefineSound body
    // opens with id 9, format 0x30 and 1,653 samples.
    std::vector<uint8_t> movie = readFile(VH_CODECS_MOVIE);
    const uint8_t pattern[] = { 0x09, 0x00, 0x30, 0x75, 0x06, 0x00, 0x00 };
    auto found = std::search(movie.begin(), movie.end(), std::begin(pattern), std::end(pattern));
    ASSERT_NE(found, movie.end());
    found[2] = 0xA0;
    const std::string moviePath = dir + "/codecs.qmv";
    std::ofstream(moviePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(movie.data()), long(movie.size()));
    const std::string wav = dir + "/out.wav";
    const std::string command = std::string(VH_PARLOUR) + " --frames 100 --out " + dir + " --wav " + wav + " "
        + moviePath + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<int16_t> out = readLeft(wav);
    std::filesystem::remove_all(dir);

    // ADPCM, MP3, Nellymoser, Speex, A-law, mu-law, then (AAC silent) the
    // stream: seven stretches of sound.
    const std::vector<SoundRun> runs = soundRuns(out);
    ASSERT_EQ(runs.size(), 7u);
    const ToneFormat mono22 { 22050, true, false };
    const ToneFormat mono44 { 44100, true, false };

    // ADPCM: the model's samples, doubled in rate as the mixer does.
    const std::vector<int16_t> adpcm = doubled(adpcmModel(encoded(SoundCoding::Adpcm, mono22, 441, 400)));
    const Match adpcmAt = bestMatch(out, runs[0].start, adpcm, 0, adpcm.size());
    EXPECT_EQ(adpcmAt.worst, 0);
    EXPECT_NEAR(double(runs[0].end - adpcmAt.at), double(adpcm.size()), 4);

    // MP3: libmpg123's decode of the same frames, past the seek samples
    // the sound carries, within 1/1024 of full scale (the decoders round
    // their synthesis differently).
    const std::vector<uint8_t> mp3 = encoded(SoundCoding::Mp3, mono44, 1000, 300);
    const size_t seek = size_t(mp3[0] | mp3[1] << 8);
    const std::vector<int16_t> reference = mpg123Decode({ mp3.begin() + 2, mp3.end() });
    ASSERT_GT(reference.size(), seek + 13000);
    const Match mp3At = bestMatch(out, runs[1].start, reference, seek, 13000);
    EXPECT_LE(mp3At.worst, 32);
    EXPECT_NEAR(double(runs[1].end - mp3At.at), 13230.0, 64);

    // Nellymoser and Speex: 300 ms of a tone at about its level.
    for (int k : { 2, 3 }) {
        SCOPED_TRACE(k == 2 ? "Nellymoser" : "Speex");
        double energy = 0;
        for (size_t i = runs[size_t(k)].start; i < runs[size_t(k)].end; ++i)
            energy += double(out[i]) * out[i];
        const double rms = std::sqrt(energy / double(runs[size_t(k)].end - runs[size_t(k)].start));
        EXPECT_GT(rms, 16383 / std::sqrt(2.0) * 0.5);
        EXPECT_LT(rms, 16383 / std::sqrt(2.0) * 1.5);
        EXPECT_NEAR(double(runs[size_t(k)].end - runs[size_t(k)].start), 13230, 1500);
    }

    // G.711: its expansion, 30 samples late, over the calls of 512 samples
    // (a shorter last call starts the concealer's history afresh).
    struct Law {
        const char* name;
        SoundCoding coding;
        double hz;
        int16_t (*expand)(uint8_t);
    };
    const Law kLaws[] = { { "A-law", SoundCoding::ALaw, 700, G711::aLawToLinear },
        { "mu-law", SoundCoding::MuLaw, 900, G711::muLawToLinear } };
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(kLaws[k].name);
        const std::vector<uint8_t> codes = encoded(kLaws[k].coding, mono22, kLaws[k].hz, 300);
        std::vector<int16_t> late(30, 0);
        for (uint8_t c : codes)
            late.push_back(kLaws[k].expand(c));
        const std::vector<int16_t> model = doubled(late);
        const size_t whole = codes.size() / 512 * 512 * 2;
        const Match at = bestMatch(out, runs[4 + k].start, model, 0, whole);
        EXPECT_EQ(at.worst, 0);
        // At most the 30 late samples and the tone's silent first one.
        EXPECT_LE(runs[4 + k].start - at.at, size_t(2 * 31));
    }

    // AAC: nothing between mu-law's end and the stream, which starts on
    // frame 50 and plays unbroken to the end of the run.
    EXPECT_GT(runs[6].start - runs[5].end, size_t(44100 * 0.8));
    EXPECT_NEAR(double(runs[6].start), 44100.0 * 49 / 12, 44100 * 0.15);
    EXPECT_GT(runs[6].end - runs[6].start, size_t(44100 * 3.9));
    // The timeline kept to the stream: 100 frames took their time and no
    // more (the run's sound ends with its frames, give or take a buffer
    // round).
    EXPECT_NEAR(double(out.size()), 44100.0 * 100 / 12, 44100 * 0.2);
}

} // namespace
