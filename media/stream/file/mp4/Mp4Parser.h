// media/stream/file/mp4/Mp4Parser.h: the box parser of MP4-family files
// and the sample sequence walked over its tables.
//
// parse() is called again from the start of the file as more bytes arrive
// until the movie box has been read whole and indexed; nextSample() then
// hands out every sample of the usable tracks in decode-time order, with
// the codec configuration records and the AVC end of sequence among them.
// Every table is bounded before it is allocated, so a hostile file costs
// no more memory than the limits below allow.
#pragma once

#include "media/stream/file/mp4/Mp4ByteSource.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t mp4Code(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16)
        | (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

enum class Mp4SampleKind : int32_t {
    None = 0,
    Zmf0Data = 1,
    Zmf3Data = 2,
    Vp6 = 3,
    Vp6Alpha = 4,
    Avc = 5,
    AvcConfig = 6,
    AvcEndOfSequence = 7,
    Mp3 = 8,
    AacConfig = 9,
    Aac = 10,
    TimedText = 11,
    Image = 12,
};

struct Mp4Sample {
    int64_t offset = 0;
    uint32_t size = 0;
    int32_t decodeTime = 0; // ms
    int32_t compositionOffset = 0; // ms
    Mp4SampleKind kind = Mp4SampleKind::None;
    uint8_t track = 0;
    uint8_t frameType = 0;
};

struct Mp4Font {
    uint32_t id = 0;
    std::string name;
};

struct Mp4SampleEntry {
    uint32_t format = 0;
    int32_t channels = 0;
    int32_t sampleSize = 0;
    double sampleRate = 0;
    int32_t width = 0;
    int32_t height = 0;
    int64_t configOffset = 0;
    uint32_t configLength = 0;
    // Timed-text defaults of a "tx3g" entry.
    uint32_t displayFlags = 0;
    int32_t horizontalJustification = 0;
    int32_t verticalJustification = 0;
    uint32_t backgroundColor = 0;
    int32_t boxTop = 0, boxLeft = 0, boxBottom = 0, boxRight = 0;
    uint32_t styleStartChar = 0, styleEndChar = 0, styleFontId = 0, styleFaceFlags = 0, styleFontSize = 0,
             styleTextColor = 0;
    std::vector<Mp4Font> fonts;
};

struct Mp4ChunkRun {
    uint32_t firstChunk; // 0-based
    uint32_t samplesPerChunk;
    uint32_t descriptionIndex;
};

struct Mp4TimeRun {
    uint32_t count;
    int64_t value; // delta (stts) or signed offset (ctts)
};

struct Mp4SyncSample {
    uint32_t number; // 1-based
    int64_t time;
    int64_t offset;
};

struct Mp4Track {
    bool isVideo = false, isAudio = false, isText = false, isPlayable = false;
    std::array<int32_t, 9> matrix { 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000 };
    int32_t boxCounter = 0;
    std::vector<Mp4SampleEntry> entries;
    bool hasStsd = false, hasStsc = false, hasStsz = false, hasChunks = false, hasStts = false,
         hasCtts = false, hasStss = false;
    std::vector<Mp4ChunkRun> chunkRuns; // with the 0xFFFFFFFF sentinel
    uint32_t constantSize = 0; // nonzero: every sample has this size
    std::vector<uint32_t> sizes;
    std::vector<int64_t> chunkOffsets;
    std::vector<Mp4TimeRun> timeRuns;
    std::vector<Mp4TimeRun> compositionRuns;
    std::vector<Mp4SyncSample> syncSamples;
    uint32_t timescale = 0;
    int64_t duration = 0;
    uint16_t language = 0;
    int32_t avcProfile = 0, avcLevel = 0, aacObjectType = 0;
    int32_t displayWidth = 0, displayHeight = 0;
    std::string sphericalXml;
    bool hasSphericalXml = false;

    // Walking cursors of the sample sequence.
    int64_t decodeTime = 0;
    int64_t nextOffset = 0;
    uint32_t chunk = 0, sampleInChunk = 0, sampleNumber = 0, runIndex = 0;
    uint32_t timeRun = 0, timeUsed = 0, compositionRun = 0, compositionUsed = 0;
    uint32_t nextSync = 0;
    uint32_t samplesPerChunk = 0;
    int32_t previousDescription = -1;
    Mp4SampleKind kind = Mp4SampleKind::None;

    bool usable() const { return boxCounter == 6 && isPlayable; }
};

struct Mp4Tag {
    uint32_t key = 0;
    int32_t type = 0; // 0 implicit, 1 UTF-8, 13 JPEG, 14 PNG, 21 integer
    std::vector<int32_t> integers; // at most 64
    std::string text;
    std::vector<uint8_t> binary;
    uint32_t language = 0;
};

struct Mp4Chapter {
    int64_t start = 0;
    std::string title;
};

struct Mp4DownloadEntry {
    uint32_t rate = 0;
    uint32_t initialDelay = 0;
};

class Mp4Parser {
public:
    static constexpr uint32_t kMaxTracks = 64;
    static constexpr uint32_t kMaxTags = 256;
    static constexpr int64_t kMaxSamples = 0x1000000;

    Mp4Parser();
    virtual ~Mp4Parser() = default;

    // stop, once nonzero, ends the parse at the next box. fileLength is the
    // file's total length, negative when unknown; rangeEnd -1 is the
    // top-level call. True at the top level once the movie box is whole
    // and indexed.
    virtual bool parse(
        Mp4ByteSource& reader, const volatile uint8_t* stop, int64_t fileLength, int64_t rangeEnd);
    void reset();
    void indexSamples();
    bool nextSample(Mp4Sample& sample);

    bool malformed() const { return m_malformed; }
    bool complete() const { return m_complete; }
    int64_t totalSampleCount() const { return m_totalSamples; }
    int64_t moovPosition() const { return m_moovPosition; }
    uint32_t movieTimescale() const { return m_movieTimescale; }
    int32_t videoTrack() const { return m_videoTrack; }
    int32_t audioTrack() const { return m_audioTrack; }
    int32_t audioKind() const { return m_audioKind; }
    bool hasAvc() const { return m_hasAvc; }
    bool hasVideo() const { return m_hasVideo; }
    bool hasTextTrack() const { return m_hasText; }
    bool hasImageTrack() const { return m_hasImage; }
    bool hasDataTrack() const { return m_hasData; }
    const std::vector<Mp4Track>& tracks() const { return m_tracks; }
    const std::vector<Mp4Tag>& tags() const { return m_tags; }
    const std::vector<Mp4Chapter>& chapters() const { return m_chapters; }
    const std::vector<Mp4DownloadEntry>& downloadEntries() const { return m_download; }

private:
    class Box;
    enum class Outcome { Next, NotYet, Malformed };

    bool walk(Mp4ByteSource& reader, int64_t rangeEnd, bool top);
    Outcome readBox(Mp4ByteSource& reader, uint32_t type, int64_t payload, int64_t end, bool top);
    Outcome walkChildren(Mp4ByteSource& reader, int64_t payload, int64_t end);
    Outcome readSpherical(Mp4ByteSource& reader, int64_t payload, int64_t end);
    Outcome readMovie(Mp4ByteSource& reader, int64_t payload, int64_t end);
    Outcome readTable(Box& box, uint32_t type);
    Outcome readSampleDescriptions(Mp4ByteSource& reader, Box& box);
    void searchNested(Mp4ByteSource& reader, Box& box, int64_t end, uint32_t type);
    void readEsds(Box& box);
    void readAvcC(Box& box, int64_t payload, int64_t end);
    void readSampleEntry(Mp4ByteSource& reader, Box& box, Mp4Track& track, int64_t entryEnd);
    Outcome readItems(Box& box);
    Outcome readChapters(Box& box);
    Mp4Track* currentTrack() { return m_tracks.empty() ? nullptr : &m_tracks.back(); }
    bool samplesLeft(const Mp4Track& track) const;
    void closeTrack(Mp4Track& track);
    uint32_t capSize(uint32_t size) const;

    const volatile uint8_t* m_stop = nullptr;
    int32_t m_videoTrack = -1;
    int32_t m_audioTrack = -1;
    std::vector<Mp4DownloadEntry> m_download;
    std::vector<Mp4Chapter> m_chapters;
    bool m_chaptersRead = false;
    bool m_malformed = false;
    bool m_complete = false;
    int32_t m_audioKind = 0;
    bool m_hasAvc = false, m_hasVideo = false, m_hasData = false, m_hasText = false, m_hasImage = false;
    std::vector<Mp4Tag> m_tags;
    std::vector<Mp4Track> m_tracks;
    uint32_t m_movieTimescale = 0;
    int64_t m_totalSamples = 0;
    int64_t m_moovPosition = 0;
    bool m_moovMet = false;
    int64_t m_fileLength = -1;
    Mp4SampleEntry* m_currentEntry = nullptr;
    int64_t m_boxStart = 0;
    int m_depth = 0;
};
