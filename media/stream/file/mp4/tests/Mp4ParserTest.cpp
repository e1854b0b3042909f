// media/stream/file/mp4/tests/Mp4ParserTest.cpp: the box parser and the
// sample sequence, against libavformat demuxing the CLI's fixtures and
// against small files of the tests' box writer.
#include "media/stream/file/mp4/Mp4Parser.h"
#include "media/stream/file/mp4/Mp4FileReader.h"
#include "media/stream/file/mp4/tests/Mp4TestBoxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace mp4test;

namespace {

// Checks Mp4Parser in two ways: the samples of real fixtures are compared with the packets
// libavformat reads from the same files, and small movies built in memory exercise single box
// rules. In both, a memory source is parsed first and the samples are then pulled one after
// another in decode order. allSamples stops at the parser's own total or at the first refusal, so
// a sequence that never ended could not hang a test. Comparing the size of its result with the
// total shows whether the sequence fell short.
std::vector<Mp4Sample> allSamples(Mp4Parser& parser)
{
    std::vector<Mp4Sample> samples;
    Mp4Sample sample;
    for (int64_t i = 0; i < parser.totalSampleCount() && parser.nextSample(sample); ++i)
        samples.push_back(sample);
    return samples;
}

// The form in which both sides are compared: time is the decode time and composition the
// presentation time minus it, both in milliseconds.
struct Packet {
    int32_t time, composition;
    uint32_t size;
    bool key;
};

// libavformat's packets of each stream, in file order, with times in ms
// rounded as the sequence rounds them; the edit list is ignored so that
// both read the stored decode times.
std::map<int, std::vector<Packet>> oraclePackets(const std::string& path)
{
    AVFormatContext* context = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "ignore_editlist", "1", 0);
    // EXPECT is used because ASSERT returns without a value, which a function returning a map does
    // not allow.
    EXPECT_EQ(avformat_open_input(&context, path.c_str(), nullptr, &options), 0);
    // avformat_open_input leaves the options it did not use in the dictionary, which the caller
    // still has to free.
    av_dict_free(&options);
    std::map<int, std::vector<Packet>> packets;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(context, packet) >= 0) {
        AVStream* stream = context->streams[packet->stream_index];
        // Cover pictures come out of libavformat as packets of their own stream, but they are not
        // samples in the timeline and are left out.
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            // Milliseconds per tick of the stream's time base: with 1/600, one tick is 1.667 ms.
            double unit = av_q2d(stream->time_base) * 1000;
            // Both times are rounded before they are subtracted, and the order matters. At 1/600,
            // dts 1 and pts 2 become 2 and 3, an offset of 1, while rounding the difference of
            // 1.667 would give 2.
            int32_t dts = int32_t(std::nearbyint(double(packet->dts) * unit));
            int32_t pts = int32_t(std::nearbyint(double(packet->pts) * unit));
            packets[packet->stream_index].push_back(
                { dts, pts - dts, uint32_t(packet->size), (packet->flags & AV_PKT_FLAG_KEY) != 0 });
        }
        // The one packet is reused, so its data is released after every read, including those of
        // skipped streams.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    return packets;
}

} // namespace

TEST(Mp4SampleSequence, MatchesLibavformatPacketsOfEveryFixture)
{
    for (const char* name : { "moov-last.mp4", "faststart.mp4", "covers.mp4" }) {
        SCOPED_TRACE(name);
        Bytes bytes = readFixture(name);
        ASSERT_FALSE(bytes.empty());
        Mp4MemorySource source(bytes);
        Mp4Parser parser;
        ASSERT_TRUE(parser.parse(source, &kGo, int64_t(bytes.size()), -1));
        std::vector<Mp4Sample> samples = allSamples(parser);
        EXPECT_EQ(int64_t(samples.size()), parser.totalSampleCount());

        std::map<int, std::vector<Packet>> ours;
        int32_t lastTime = -1;
        for (const Mp4Sample& sample : samples) {
            // Configurations and the end of sequence are records the parser adds to the sequence.
            // libavformat returns no packets for them, so they are kept out of the comparison.
            if (sample.kind == Mp4SampleKind::AvcConfig || sample.kind == Mp4SampleKind::AacConfig
                || sample.kind == Mp4SampleKind::AvcEndOfSequence)
                continue;
            // Checked over all tracks together: the merged sequence may repeat a time but not step
            // back.
            EXPECT_GE(sample.decodeTime, lastTime) << "decode order across tracks";
            lastTime = std::max(lastTime, sample.decodeTime);
            // Any frame type other than 0 counts as a sync sample, since its value differs between
            // codecs, as the VP6 case below shows.
            ours[sample.track].push_back(
                { sample.decodeTime, sample.compositionOffset, sample.size, sample.frameType != 0 });
        }
        std::map<int, std::vector<Packet>> oracle = oraclePackets(std::string(VH_MP4_FIXTURES) + "/" + name);
        // Track numbers and libavformat stream indexes are used as the same key, so first the
        // number of tracks with samples has to agree.
        ASSERT_EQ(ours.size(), oracle.size());
        for (auto& [track, packets] : oracle) {
            ASSERT_EQ(ours[track].size(), packets.size()) << "track " << track;
            bool video = parser.tracks()[size_t(track)].isVideo;
            for (size_t i = 0; i < packets.size(); ++i) {
                EXPECT_EQ(ours[track][i].time, packets[i].time) << track << ":" << i;
                EXPECT_EQ(ours[track][i].composition, packets[i].composition) << track << ":" << i;
                EXPECT_EQ(ours[track][i].size, packets[i].size) << track << ":" << i;
                // For tracks other than video only times, offsets and sizes are compared, not the
                // key flag.
                if (video) {
                    EXPECT_EQ(ours[track][i].key, packets[i].key) << track << ":" << i;
                }
            }
        }
    }
}

TEST(Mp4SampleSequence, AvcAndAacConfigurationsAndEndOfSequence)
{
    Bytes bytes = readFixture("faststart.mp4");
    Mp4MemorySource source(bytes);
    Mp4Parser parser;
    ASSERT_TRUE(parser.parse(source, &kGo, int64_t(bytes.size()), -1));
    std::vector<Mp4Sample> samples = allSamples(parser);
    ASSERT_FALSE(samples.empty());
    // The first record of the AVC track is its configuration; the AAC
    // track has exactly one; the end of sequence comes last, counted.
    int32_t video = parser.videoTrack();
    // Samples of the tracks are interleaved, so the first one of the video track has to be
    // searched for.
    auto first
        = std::find_if(samples.begin(), samples.end(), [&](const Mp4Sample& s) { return s.track == video; });
    EXPECT_EQ(first->kind, Mp4SampleKind::AvcConfig);
    EXPECT_EQ(first->frameType, 1);
    EXPECT_EQ(first->decodeTime, 0);
    EXPECT_EQ(std::count_if(samples.begin(), samples.end(),
                  [](const Mp4Sample& s) { return s.kind == Mp4SampleKind::AacConfig; }),
        1);
    auto aac = std::find_if(samples.begin(), samples.end(),
        [](const Mp4Sample& s) { return s.kind == Mp4SampleKind::AacConfig; });
    EXPECT_EQ(aac->frameType, 2);
    EXPECT_GT(aac->size, 0u);
    // The closing record comes after the last sample of every track, not just after the last
    // picture.
    EXPECT_EQ(samples.back().kind, Mp4SampleKind::AvcEndOfSequence);
    EXPECT_EQ(int64_t(samples.size()), parser.totalSampleCount());
    EXPECT_TRUE(parser.hasTextTrack());
}

TEST(Mp4Parser, MovieBoxAfterTheMediaDataCompletesOnlyWhenWhole)
{
    Bytes bytes = readFixture("moov-last.mp4");
    Mp4MemorySource source(bytes);
    Mp4Parser parser;
    int64_t whole = -1;
    // The limit lies one step past the file, so the last step covers it even when its size is no
    // multiple of 1024. For 10000 bytes, 9216 is followed by 10240.
    for (int64_t available = 1024; available <= int64_t(bytes.size()) + 1024; available += 1024) {
        source.setAvailable(available);
        // The same parser is asked again after each step. False without malformed means that more
        // bytes are needed, so a growing file must not be judged broken too early.
        if (parser.parse(source, &kGo, int64_t(bytes.size()), -1)) {
            // The step may overshoot the end of the file, so it is clipped to the size: 10240
            // becomes 10000 in the example above.
            whole = std::min<int64_t>(available, int64_t(bytes.size()));
            break;
        }
        ASSERT_FALSE(parser.malformed()) << available;
    }
    EXPECT_EQ(whole, int64_t(bytes.size()));
    EXPECT_GT(parser.moovPosition(), 0);

    // A known length that ends inside the movie box, or a file that ends
    // without one, is malformed.
    for (int64_t cut : { int64_t(bytes.size()) - 100, parser.moovPosition() }) {
        Bytes shorter(bytes.begin(), bytes.begin() + cut);
        Mp4MemorySource cutSource(shorter);
        Mp4Parser cutParser;
        EXPECT_FALSE(cutParser.parse(cutSource, &kGo, cut, -1));
        EXPECT_TRUE(cutParser.malformed()) << cut;
        // The same broken bytes opened through the file reader must end in the status a player
        // reports.
        Mp4FileReader reader(false);
        EXPECT_STREQ(mp4OpenStatus(reader.open(cutSource, &kGo, cut)), "NetStream.Play.FileStructureInvalid");
    }
}

TEST(Mp4Parser, BoxStructureCases)
{
    TrackLayout twoSizes = avcTrack();
    // The added table gives one size of 30 for 5 samples, which agrees with the track's own table.
    // It is the repetition that makes the file malformed, not a contradiction.
    twoSizes.extraStbl = box("stsz", full({ 30, 5 }));
    TrackLayout twoMdhd = avcTrack();
    // Scale and duration match those the writer gives the track, 1000 and 5 times 100, so again
    // only the repetition is wrong.
    twoMdhd.extraMdia = box("mdhd", cat({ full({ 0, 0, 1000, 500 }), { 0, 0, 0, 0 } }));
    TrackLayout noStts = avcTrack();
    noStts.stts = false;
    TrackLayout noStss = avcTrack();
    noStss.syncs.clear();
    // The movie writer always puts in a header of its own, so passing this one as extra content
    // yields the second.
    Bytes mvhd = box("mvhd", cat({ full({ 0, 0, 600, 0 }), Bytes(80) }));

    struct Case {
        const char* name;
        Bytes file;
        bool complete, malformed;
        // An AVC track counts its samples plus a configuration and an end of sequence, an AAC
        // track its samples plus a configuration: 5 + 2 + 5 + 1 = 13. A track without a
        // time-to-sample table adds nothing, yet the movie still parses.
        int64_t samples; // -1: not checked
    } cases[] = {
        { "plain", movie({ avcTrack(), aacTrack() }), true, false, 5 + 2 + 5 + 1 },
        { "two movie headers", movie({ avcTrack() }, mvhd), false, true, -1 },
        { "two media headers", movie({ twoMdhd }), false, true, -1 },
        { "two sample-size tables", movie({ twoSizes }), false, true, -1 },
        { "no sync-sample table plays", movie({ noStss }), true, false, 5 + 2 },
        { "no time-to-sample table never does", movie({ noStts, aacTrack() }), true, false, 5 + 1 },
        { "64-bit offsets", movie({ avcTrack(), aacTrack() }, {}, {}, true), true, false, 13 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mp4MemorySource source(c.file);
        Mp4Parser parser;
        EXPECT_EQ(parser.parse(source, &kGo, int64_t(c.file.size()), -1), c.complete);
        EXPECT_EQ(parser.malformed(), c.malformed);
        if (c.samples >= 0) {
            EXPECT_EQ(parser.totalSampleCount(), c.samples);
            // Counting and reading are checked apart: the total comes from the parser, the size
            // from pulling every sample.
            EXPECT_EQ(int64_t(allSamples(parser).size()), c.samples);
        }
    }

    // A 64-bit box size walks to its real end: a large free box before the
    // movie box is passed over as a whole.
    Bytes wide = movie({ avcTrack() });
    // The file type box is 20 bytes long, 8 of header and 12 of content, so the free box goes in
    // between it and the media data. Its filler is not zero, so a walk that landed inside it would
    // read huge sizes there.
    Bytes padded = cat({ Bytes(wide.begin(), wide.begin() + 20), box64("free", Bytes(40, 0xEE)),
        Bytes(wide.begin() + 20, wide.end()) });
    // The writer's offsets point 56 bytes too early now; the walk is what
    // is checked.
    Mp4MemorySource paddedSource(padded);
    Mp4Parser paddedParser;
    EXPECT_TRUE(paddedParser.parse(paddedSource, &kGo, int64_t(padded.size()), -1));

    // A 65th track: false, not malformed.
    std::vector<TrackLayout> many(65, aacTrack(1));
    Bytes crowded = movie(many);
    Mp4MemorySource crowdedSource(crowded);
    Mp4Parser crowdedParser;
    // The whole file is available here, so false with malformed unset does not always mean that
    // more data will help.
    EXPECT_FALSE(crowdedParser.parse(crowdedSource, &kGo, int64_t(crowded.size()), -1));
    EXPECT_FALSE(crowdedParser.malformed());

    // No usable track: no samples, and the file player's status.
    TrackLayout unknown = avcTrack();
    // Such a movie is well formed, but its single track has a format the player does not take up.
    // The status has to say so and not blame the structure.
    unknown.entries = { visualEntry("mp4v", 64, 48) };
    Bytes empty = movie({ unknown });
    Mp4MemorySource emptySource(empty);
    Mp4FileReader reader(false);
    EXPECT_STREQ(mp4OpenStatus(reader.open(emptySource, &kGo, int64_t(empty.size()))),
        "NetStream.Play.NoSupportedTrackFound");
}

TEST(Mp4SampleSequence, TracksDescriptionsAndCaps)
{
    // An "esds" inside an intermediate box is found by the byte search.
    TrackLayout wrapped = aacTrack();
    // The descriptor sits two levels below the sample entry, inside "wave" and behind "frma", not
    // directly under "mp4a".
    wrapped.entries
        = { audioEntry("mp4a", box("wave", cat({ box("frma", { 'm', 'p', '4', 'a' }), esds() }))) };
    // Alternating descriptions put a configuration before each change.
    TrackLayout alternating = avcTrack(4);
    // The two entries differ in their profile, 66 and 77, so that each has a configuration of its
    // own.
    alternating.entries = { visualEntry("avc1", 64, 48, avcC(66)), visualEntry("avc1", 64, 48, avcC(77)) };
    // One sample per chunk, so samples 1 and 4 use the first entry and 2 and 3 the second. The
    // entry changes twice after the start, which makes three configurations, four pictures and one
    // end of sequence.
    alternating.chunkDescriptions = { 1, 2, 2, 1 };
    // VP6 sync samples have frame type 2.
    TrackLayout vp6 = avcTrack(4);
    vp6.entries = { visualEntry("VP6F", 64, 48) };
    // Sync numbers count from 1, so the first and third of the four samples get type 2 and the
    // others 0.
    vp6.syncs = { 1, 3 };
    // A quarter turn: the display height is the stored width, the display
    // width negative.
    vp6.matrix = { 0, 0x10000, 0, -0x10000, 0, 0, 0, 0, 0x40000000 };

    Bytes file = movie({ wrapped, alternating });
    Mp4MemorySource source(file);
    Mp4Parser parser;
    ASSERT_TRUE(parser.parse(source, &kGo, int64_t(file.size()), -1));
    EXPECT_EQ(parser.audioKind(), int32_t(Mp4SampleKind::Aac));
    EXPECT_EQ(parser.tracks()[0].entries[0].sampleRate, 44100);
    EXPECT_EQ(parser.tracks()[0].entries[0].channels, 2);
    std::vector<Mp4Sample> samples = allSamples(parser);
    EXPECT_EQ(int64_t(samples.size()), parser.totalSampleCount());
    std::vector<Mp4SampleKind> videoKinds;
    // Tracks are numbered from 0 in file order, so 1 is the alternating video track.
    for (const Mp4Sample& s : samples)
        if (s.track == 1)
            videoKinds.push_back(s.kind);
    using K = Mp4SampleKind;
    EXPECT_EQ(videoKinds,
        (std::vector<K> {
            K::AvcConfig, K::Avc, K::AvcConfig, K::Avc, K::Avc, K::AvcConfig, K::Avc, K::AvcEndOfSequence }));
    // Equal decode times: the lower track first.
    ASSERT_GE(samples.size(), 2u);
    EXPECT_EQ(samples[0].track, 0);
    EXPECT_EQ(samples[0].kind, K::AacConfig);

    Bytes vp6File = movie({ vp6 });
    Mp4MemorySource vp6Source(vp6File);
    Mp4Parser vp6Parser;
    // A length of -1 stands for an unknown file length; parsing has to succeed without it.
    ASSERT_TRUE(vp6Parser.parse(vp6Source, &kGo, -1, -1));
    std::vector<uint8_t> frameTypes;
    for (const Mp4Sample& s : allSamples(vp6Parser))
        frameTypes.push_back(s.frameType);
    EXPECT_EQ(frameTypes, (std::vector<uint8_t> { 2, 0, 2, 0 }));
    // The stored picture is 64 by 48, so after the quarter turn 64 appears as the height.
    EXPECT_EQ(vp6Parser.tracks()[0].displayHeight, 64);
    EXPECT_LT(vp6Parser.tracks()[0].displayWidth, 0);

    // With the length unknown, no sample is larger than 16 MiB.
    TrackLayout huge = aacTrack(2);
    Bytes hugeFile = movie({ huge });
    // Raise the first sample size in the table past the cap.
    for (size_t i = 0; i + 8 < hugeFile.size(); ++i) {
        // Counted from the type code, the version and flags are at 4, the common size at 8, the
        // count at 12 and the first entry at 16. Setting its high byte turns 20 into 0x7F000014,
        // more than 2 GB.
        if (std::equal(hugeFile.begin() + long(i), hugeFile.begin() + long(i) + 4, "stsz")) {
            hugeFile[i + 16] = 0x7F;
            break;
        }
    }
    Mp4MemorySource hugeSource(hugeFile);
    Mp4Parser hugeParser;
    ASSERT_TRUE(hugeParser.parse(hugeSource, &kGo, -1, -1));
    for (const Mp4Sample& s : allSamples(hugeParser))
        EXPECT_LE(s.size, 16777216u);
}
