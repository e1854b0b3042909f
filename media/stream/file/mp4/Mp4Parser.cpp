// media/stream/file/mp4/Mp4Parser.cpp: walking the boxes of an MP4-family
// file into per-track tables, and the decode-ordered sample sequence over
// them.
#include "media/stream/file/mp4/Mp4Parser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Bounds checked before anything is allocated.
constexpr uint32_t kMaxTableEntries = 0x155556; // exclusive
// Inclusive, unlike kMaxTableEntries: readTable refuses an stsz count only when it is above this
// value.
constexpr uint32_t kMaxSampleSizes = 0x400000;
constexpr uint32_t kMaxSampleEntries = 149796;
// A cut, not a refusal: a longer text value keeps its first 65535 bytes and the rest is passed
// over.
constexpr uint32_t kMaxTextBytes = 65535;
constexpr uint32_t kMaxImageBytes = 4194304;
constexpr uint32_t kMaxDownloadEntries = 0x200000; // exclusive
// Compared with the payload plus 8 header bytes. A larger uuid box is skipped and the walk goes
// on.
constexpr int64_t kMaxSphericalBox = 0x4000017;
// Serves twice: readTable refuses a constant sample size at or above it, and capSize uses it as
// the ceiling when no positive file length is known.
constexpr uint32_t kUnknownLengthSampleCap = 16777216;
// Containers nest no deeper than this; a deeper box is passed over, so a
// file of nested boxes cannot exhaust the stack.
constexpr int kMaxDepth = 32;

constexpr uint8_t kSphericalUuid[16]
    = { 0xFF, 0xCC, 0x82, 0x63, 0xF8, 0x55, 0x4A, 0x93, 0x88, 0x14, 0x58, 0x7A, 0x02, 0x52, 0x1F, 0xDD };

bool isAvcFormat(uint32_t format)
{
    return format == mp4Code("avc1") || format == mp4Code("H264") || format == mp4Code("h264");
}

// VP6A is also in this set, so code that must tell it apart has to test for it first, as
// kindOfFormat does.
bool isVp6Format(uint32_t format)
{
    return format == mp4Code("VP60") || format == mp4Code("VP61") || format == mp4Code("VP62")
        || format == mp4Code("VP6F") || format == mp4Code("VP6A");
}

// The result decides what nextSample does: a format that maps to None has its samples consumed in
// order but not handed out.
Mp4SampleKind kindOfFormat(uint32_t format)
{
    if (format == mp4Code("zmf0"))
        return Mp4SampleKind::Zmf0Data;
    if (format == mp4Code("zmf3"))
        return Mp4SampleKind::Zmf3Data;
    // Must stay ahead of the isVp6Format test, which also matches VP6A and would label it plain
    // Vp6.
    if (format == mp4Code("VP6A"))
        return Mp4SampleKind::Vp6Alpha;
    if (isVp6Format(format))
        return Mp4SampleKind::Vp6;
    if (isAvcFormat(format))
        return Mp4SampleKind::Avc;
    if (format == mp4Code(".mp3"))
        return Mp4SampleKind::Mp3;
    if (format == mp4Code("mp4a"))
        return Mp4SampleKind::Aac;
    if (format == mp4Code("text") || format == mp4Code("tx3g"))
        return Mp4SampleKind::TimedText;
    if (format == mp4Code("jpeg") || format == mp4Code("png ") || format == mp4Code("gif "))
        return Mp4SampleKind::Image;
    return Mp4SampleKind::None;
}

// Rounds to the nearest millisecond: 3003 units at a timescale of 90000 are 33.37 ms and give 33.
// The timescale must not be 0; nextSample checks that before each call.
int32_t toMilliseconds(double units, uint32_t timescale)
{
    double ms = std::nearbyint(units / double(timescale) * 1000.0);
    // The clamp has to come before the cast, because converting a double outside the int32_t range
    // is undefined behaviour.
    return int32_t(std::clamp(
        ms, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

// Indexed by the 4-bit frequency index that readEsds extracts, so 16 entries cover each possible
// value. Index 15 means that an explicit frequency follows in the stream.
constexpr int kAacFrequencies[16]
    = { 96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350, 0, 0, 0 };

} // namespace

// The payload of one box: reads never pass its end, and a failed read
// leaves the error flag set and yields 0.
class Mp4Parser::Box {
public:
    // Positions are absolute in the source. Construction moves the shared reader to the start, and
    // a failed seek sets the error flag, so later reads yield 0 without touching the source.
    Box(Mp4ByteSource& reader, int64_t position, int64_t end)
        : m_reader(reader)
        , m_position(position)
        , m_end(end)
    {
        if (!reader.seek(position))
            m_error = true;
    }

    // Assembles n bytes, most significant first: 00 00 01 02 gives 258. The buffer limits n to 8.
    // Since 0 is also a valid value, callers have to look at error() to tell a failed read from a
    // real zero.
    uint64_t be(uint32_t n)
    {
        uint8_t bytes[8];
        if (!this->bytes(bytes, n))
            return 0;
        uint64_t value = 0;
        for (uint32_t i = 0; i < n; ++i)
            value = (value << 8) | bytes[i];
        return value;
    }
    bool bytes(uint8_t* out, uint32_t n)
    {
        // The error flag is tested first, so after one failure the later reads fail too. That lets
        // callers do a run of reads and check once at the end.
        if (m_error || n > uint64_t(m_end - m_position)) {
            m_error = true;
            return false;
        }
        uint32_t got = 0;
        if (!m_reader.read(out, n, got)) {
            m_error = true;
            return false;
        }
        m_position += n;
        return true;
    }
    bool skip(int64_t n)
    {
        // Comparing n with the bytes left, rather than adding first, keeps m_position + n from
        // overflowing. A refused skip leaves the position where it was.
        if (m_error || n < 0 || n > m_end - m_position || !m_reader.seek(m_position + n)) {
            m_error = true;
            return false;
        }
        m_position += n;
        return true;
    }
    // Goes forward only; a target behind the current position is an error. readItems uses it to
    // land on a declared end however much of the value was read.
    bool moveTo(int64_t position)
    {
        if (position < m_position)
            return m_error = true, false;
        return skip(position - m_position);
    }
    // Clears the error flag, which no other method does, and can move in either direction. It does
    // not check against the end, so the caller must pass a position already known to lie inside
    // the box. Because of the cleared flag, a sample entry that ran short does not stop the
    // entries after it.
    bool reseat(int64_t position)
    {
        m_error = !m_reader.seek(position);
        m_position = position;
        return !m_error;
    }
    int64_t position() const { return m_position; }
    int64_t end() const { return m_end; }
    int64_t left() const { return m_end - m_position; }
    bool error() const { return m_error; }

private:
    // Shared with the parser and with nested walks, so anything that moves the reader elsewhere
    // leaves m_position stale until reseat is called.
    Mp4ByteSource& m_reader;
    int64_t m_position;
    int64_t m_end;
    bool m_error = false;
};

Mp4Parser::Mp4Parser()
{
    reset();
}

// Returns everything but the stop pointer to the starting state; parse sets that pointer right
// after calling this. An index of -1 means no such track has been met.
void Mp4Parser::reset()
{
    m_videoTrack = -1;
    m_audioTrack = -1;
    m_download.clear();
    m_chapters.clear();
    m_chaptersRead = false;
    m_malformed = false;
    m_complete = false;
    m_audioKind = 0;
    m_hasAvc = m_hasVideo = m_hasData = m_hasText = m_hasImage = false;
    m_tags.clear();
    m_tracks.clear();
    m_movieTimescale = 0;
    m_totalSamples = 0;
    m_moovPosition = 0;
    m_moovMet = false;
    m_fileLength = -1;
    m_currentEntry = nullptr;
    m_depth = 0;
}

// Has two modes. With rangeEnd at -1 it starts over from the beginning of the source; with any
// other value it walks boxes from the reader's present position up to rangeEnd and adds to the
// existing state. False without the malformed flag means stopped or not enough bytes yet.
bool Mp4Parser::parse(
    Mp4ByteSource& reader, const volatile uint8_t* stop, int64_t fileLength, int64_t rangeEnd)
{
    // The malformed flag is tested before reset, so once it is set, further calls fail until reset
    // has been run separately.
    if (m_malformed)
        return false;
    if (rangeEnd != -1)
        return walk(reader, rangeEnd, false);
    // Starting from empty tables is what makes a retry with more bytes possible: tables left from
    // an earlier attempt would be met a second time and refused as duplicates.
    reset();
    m_stop = stop;
    m_fileLength = fileLength;
    // The source's length replaces the -1 in rangeEnd and becomes the end of the top-level range.
    if (!reader.seek(0) || !reader.length(rangeEnd))
        return false;
    return walk(reader, rangeEnd, true);
}

// Steps from box to box until rangeEnd. At the top level true means the movie is complete; in a
// nested range it means the range ended without trouble. On false, m_malformed separates a bad
// file from one that needs more bytes or was stopped.
bool Mp4Parser::walk(Mp4ByteSource& reader, int64_t rangeEnd, bool top)
{
    for (;;) {
        // Tested before the header and again after it, so a raised flag ends the walk before
        // another box is opened. The malformed flag stays clear in that case.
        if (m_stop && *m_stop)
            return false;
        int64_t position = 0;
        if (!reader.tell(position))
            return false;
        // With the total length known, reaching the last byte without a moov box means none will
        // come, so the file is refused instead of waited for. For a length of 1000 this applies
        // from position 999.
        if (m_fileLength >= 0 && position >= m_fileLength - 1 && !m_moovMet) {
            m_malformed = true;
            return top ? m_complete : true;
        }
        if (position >= rangeEnd)
            return top ? m_complete : true;
        // The header read is bounded by rangeEnd. Fewer than 8 bytes left over end a nested range
        // quietly, while at the top level they mean the rest of the header is still to come.
        Box header(reader, position, rangeEnd);
        uint64_t size = header.be(4);
        uint32_t type = uint32_t(header.be(4));
        int64_t headerLength = 8;
        if (header.error())
            return top ? false : true;
        // A size of 0 means the box runs to the end of its range. Its contents are not read, and
        // nothing can follow it there.
        if (size == 0) {
            bool sought = reader.seek(rangeEnd);
            return top ? sought && m_complete : sought;
        }
        // A size of 1 says the real size is in the 8 bytes after the type, which makes the header
        // 16 bytes long.
        if (size == 1) {
            size = header.be(8);
            if (header.error())
                return top ? false : true;
            if (int64_t(size) < 0) {
                m_malformed = true;
                return false;
            }
            headerLength = 16;
        }
        // A size below the header length would let the walk stand still or go back over the same
        // bytes, and one near the int64_t limit would overflow the addition below.
        if (int64_t(size) < headerLength || int64_t(size) > std::numeric_limits<int64_t>::max() - position) {
            m_malformed = true;
            return false;
        }
        int64_t end = position + int64_t(size);
        // A child that claims more than its parent holds ends the parent's
        // range: what follows is not its box structure.
        if (!top && end > rangeEnd)
            return true;
        if (m_stop && *m_stop)
            return false;
        Outcome outcome = Outcome::Next;
        // Recorded before the descent, since nested walks overwrite it. readMovie copies it before
        // it goes into its children.
        m_boxStart = position;
        // The counter belongs to the parser, not to one call, so walks begun by searchNested count
        // towards the same limit. A box that is too deep keeps the outcome Next and is stepped
        // over.
        if (m_depth < kMaxDepth) {
            ++m_depth;
            outcome = readBox(reader, type, position + headerLength, end, top);
            --m_depth;
        }
        if (outcome == Outcome::Malformed) {
            m_malformed = true;
            return false;
        }
        if (outcome == Outcome::NotYet)
            return false;
        // readMovie sets this once the tables are indexed. Boxes that come after the moov box are
        // therefore not visited.
        if (m_complete)
            return true;
        // The reader goes to the declared end whatever the handler consumed, so handlers may
        // return early or leave the reader anywhere, and unknown types need no code of their own.
        if (!reader.seek(end))
            return false;
    }
}

// Turns the walk's true or false into an outcome: a false becomes Malformed if the flag was raised
// on the way, otherwise NotYet.
Mp4Parser::Outcome Mp4Parser::walkChildren(Mp4ByteSource& reader, int64_t payload, int64_t end)
{
    if (!reader.seek(payload))
        return Outcome::NotYet;
    if (walk(reader, end, false))
        return Outcome::Next;
    return m_malformed ? Outcome::Malformed : Outcome::NotYet;
}

// The first switch takes the containers and the boxes whose handlers need the reader itself; the
// second works on a Box opened over the payload. NotYet ends the walk but permits a later retry,
// Malformed refuses the file, and Next covers both a box that was used and one that was ignored.
Mp4Parser::Outcome Mp4Parser::readBox(
    Mp4ByteSource& reader, uint32_t type, int64_t payload, int64_t end, bool top)
{
    Mp4Track* track = currentTrack();
    switch (type) {
    case mp4Code("moov"):
        if (!top)
            return Outcome::Next;
        return readMovie(reader, payload, end);
    case mp4Code("trak"):
        if (top)
            return Outcome::Next;
        // A 65th track is refused without marking the file: the caller
        // sees a movie that never completes.
        if (m_tracks.size() >= kMaxTracks)
            return Outcome::NotYet;
        m_tracks.emplace_back();
        // The movie's timescale is the default. An mdhd box replaces it, unless its timescale or
        // duration is 0. The default is taken at this moment, so an mvhd that comes after the trak
        // does not reach it.
        m_tracks.back().timescale = m_movieTimescale;
        return walkChildren(reader, payload, end);
    case mp4Code("mdia"):
    case mp4Code("minf"):
    case mp4Code("stbl"):
    case mp4Code("udta"):
        return walkChildren(reader, payload, end);
    case mp4Code("meta"):
        // Four bytes of version and flags stand before the children of a meta box. A payload
        // shorter than that gives an empty range rather than a start past the end.
        return walkChildren(reader, payload + 4 <= end ? payload + 4 : end, end);
    case mp4Code("esds"): {
        if (!track) {
            m_malformed = true;
            return Outcome::Next;
        }
        // m_currentEntry is set only while readSampleEntry is at work, so an esds box met
        // elsewhere in a track is passed over.
        if (m_currentEntry) {
            Box box(reader, payload, end);
            readEsds(box);
        }
        return Outcome::Next;
    }
    case mp4Code("avcC"): {
        if (!track) {
            m_malformed = true;
            return Outcome::Next;
        }
        if (m_currentEntry) {
            Box box(reader, payload, end);
            readAvcC(box, payload, end);
        }
        return Outcome::Next;
    }
    case mp4Code("uuid"):
        return readSpherical(reader, payload, end);
    default:
        break;
    }

    Box box(reader, payload, end);
    switch (type) {
    case mp4Code("mvhd"): {
        uint64_t version = box.be(1);
        if (box.error())
            return Outcome::NotYet;
        // A nonzero timescale shows that an mvhd has been taken already, so a second one is
        // refused.
        if (m_movieTimescale != 0)
            return Outcome::Malformed;
        if (version > 1)
            return Outcome::Next;
        // Steps over 3 flag bytes and two times, of 8 bytes each in version 1 (3 + 16 = 19) or 4
        // bytes each in version 0 (3 + 8 = 11). The timescale comes next in both.
        box.skip(version == 1 ? 19 : 11);
        uint32_t timescale = uint32_t(box.be(4));
        if (box.error())
            return Outcome::NotYet;
        m_movieTimescale = timescale;
        return Outcome::Next;
    }
    case mp4Code("tkhd"): {
        if (!track)
            return Outcome::Malformed;
        uint64_t version = box.be(1);
        if (version > 1)
            return Outcome::Next;
        // After the 3 flag bytes come times, track ID, a reserved field and duration: 32 bytes in
        // version 1, 20 in version 0. The 16 bytes skipped next are the same in both and end where
        // the matrix begins.
        box.skip(version == 1 ? 3 + 32 : 3 + 20);
        box.skip(16);
        // Filled locally and stored only after all nine values were read. readSampleEntry uses the
        // stored matrix for the display size at the moment it reads an entry, so the tkhd box has
        // to come before stsd to have an effect.
        std::array<int32_t, 9> matrix {};
        for (int32_t& value : matrix)
            value = int32_t(uint32_t(box.be(4)));
        if (box.error())
            return Outcome::NotYet;
        track->matrix = matrix;
        return Outcome::Next;
    }
    case mp4Code("mdhd"): {
        // A nonzero duration serves as the mark that mdhd was taken. One with a zero timescale or
        // duration is ignored below and leaves the way open for another.
        if (!track || track->duration != 0)
            return Outcome::Malformed;
        uint64_t version = box.be(1);
        if (version > 1)
            return Outcome::Next;
        box.skip(version == 1 ? 19 : 11);
        uint32_t timescale = uint32_t(box.be(4));
        // The 4-byte form cannot be negative; the 8-byte form is when its top bit is set, and it
        // is then refused.
        int64_t duration = version == 1 ? int64_t(box.be(8)) : int64_t(box.be(4));
        uint16_t language = uint16_t(box.be(2));
        if (box.error())
            return Outcome::NotYet;
        if (duration < 0)
            return Outcome::Malformed;
        if (timescale == 0 || duration == 0)
            return Outcome::Next;
        track->timescale = timescale;
        track->duration = duration;
        track->language = language;
        // Goes up once each for mdhd, stsd, stsz, the chunk offsets, stsc and stts. The ctts and
        // stss tables do not count, and nextSample copes with a track that lacks them.
        ++track->boxCounter;
        return Outcome::Next;
    }
    case mp4Code("stsd"):
        if (!track || track->hasStsd)
            return Outcome::Malformed;
        return readSampleDescriptions(reader, box);
    case mp4Code("stts"):
    case mp4Code("ctts"):
    case mp4Code("stsc"):
    case mp4Code("stsz"):
    case mp4Code("stco"):
    case mp4Code("co64"):
    case mp4Code("stss"):
        if (!track)
            return Outcome::Malformed;
        return readTable(box, type);
    case mp4Code("ilst"):
        if (end - payload + 8 < 16 || m_tags.size() >= kMaxTags)
            return Outcome::Next;
        return readItems(box);
    case mp4Code("titl"):
    case mp4Code("auth"):
    case mp4Code("cprt"):
    case mp4Code("dscp"): {
        if (m_tags.size() >= kMaxTags)
            return Outcome::Next;
        // Rebuilds the box size on the basis of an 8-byte header. The fixed part is then 8 + 4 for
        // version and flags + 2 for the language = 14, so a box of 20 bytes holds 6 bytes of text.
        int64_t size = end - payload + 8;
        uint64_t version = box.be(1);
        if (box.error())
            return Outcome::NotYet;
        if (version != 0)
            return Outcome::Next;
        if (size < 14)
            return Outcome::Malformed;
        box.skip(3);
        uint32_t language = uint32_t(box.be(2));
        uint32_t length = uint32_t(std::min<int64_t>(size - 14, kMaxTextBytes));
        Mp4Tag tag;
        tag.key = type;
        tag.type = 1;
        tag.language = language;
        tag.text.resize(length);
        box.bytes(reinterpret_cast<uint8_t*>(tag.text.data()), length);
        if (box.error())
            return Outcome::NotYet;
        // Ends the text at its first zero byte, which drops a terminator and anything after it.
        // Text without one keeps its full length.
        tag.text.resize(strnlen(tag.text.data(), length));
        m_tags.push_back(std::move(tag));
        return Outcome::Next;
    }
    case mp4Code("chpl"):
        if (!track)
            return Outcome::Malformed;
        return readChapters(box);
    case mp4Code("pdin"): {
        if (!top)
            return Outcome::Next;
        if (!m_download.empty()) {
            m_malformed = true;
            return Outcome::Next;
        }
        int64_t size = end - payload + 8;
        uint64_t version = box.be(1);
        if (box.error())
            return Outcome::NotYet;
        if (version != 0)
            return Outcome::Next;
        if (size <= 11)
            return Outcome::Malformed;
        // The 12 bytes taken off are the header plus version and flags, and each entry is a pair
        // of 4-byte numbers. A size of 28 gives 2 entries; a size of 30 leaves a remainder of 2,
        // and the box is ignored.
        int64_t count = (size - 12) / 8;
        if (count == 0 || count >= kMaxDownloadEntries)
            return Outcome::Malformed;
        if ((size - 12) % 8 != 0)
            return Outcome::Next;
        box.skip(3);
        std::vector<Mp4DownloadEntry> entries(static_cast<size_t>(count));
        for (Mp4DownloadEntry& entry : entries) {
            entry.rate = uint32_t(box.be(4));
            entry.initialDelay = uint32_t(box.be(4));
        }
        if (box.error())
            return Outcome::NotYet;
        m_download = std::move(entries);
        return Outcome::Next;
    }
    default:
        return Outcome::Next;
    }
}

// Nothing inside is read until the whole box is available, so the tables are not built from a box
// that is still arriving.
Mp4Parser::Outcome Mp4Parser::readMovie(Mp4ByteSource& reader, int64_t payload, int64_t end)
{
    int64_t available = 0;
    // If the known file length ends before the box does, the missing bytes cannot arrive and the
    // file is malformed; otherwise it is a matter of waiting.
    if (!reader.length(available) || available < end)
        return m_fileLength >= 0 && m_fileLength < end ? Outcome::Malformed : Outcome::NotYet;
    // Switches off the check in walk that refuses a file whose end is reached without a moov box.
    m_moovMet = true;
    m_moovPosition = m_boxStart;
    Outcome children = walkChildren(reader, payload, end);
    if (children != Outcome::Next)
        return children;
    // Runs after all the children, because it combines the chunk, size, time and sync tables and
    // these may come in any order.
    indexSamples();
    // A movie of this many samples cannot be indexed; waiting for more
    // bytes would wait for ever, so the file is refused.
    if (m_totalSamples >= kMaxSamples)
        return Outcome::Malformed;
    m_complete = true;
    return Outcome::Next;
}

// Reads one table into a local vector and moves it into the track only when every read succeeded.
// The matching flag is set last, so a failed read leaves the track as if the table had not been
// met.
Mp4Parser::Outcome Mp4Parser::readTable(Box& box, uint32_t type)
{
    Mp4Track& track = *currentTrack();
    bool* present = nullptr;
    switch (type) {
    case mp4Code("stts"):
        present = &track.hasStts;
        break;
    case mp4Code("ctts"):
        present = &track.hasCtts;
        break;
    case mp4Code("stsc"):
        present = &track.hasStsc;
        break;
    case mp4Code("stsz"):
        present = &track.hasStsz;
        break;
    case mp4Code("stss"):
        present = &track.hasStss;
        break;
    default:
        // The stco and co64 forms share one flag, so a track that brings both is refused like one
        // that brings the same table twice.
        present = &track.hasChunks;
        break;
    }
    if (*present)
        return Outcome::Malformed;
    int64_t size = box.left() + 8;
    uint64_t version = box.be(1);
    box.skip(3);
    if (box.error())
        return Outcome::NotYet;
    // An unknown version is ignored without setting the flag, so a later table of the same type
    // can still be taken.
    if (version != 0)
        return Outcome::Next;

    if (type == mp4Code("stsz")) {
        if (size < 20)
            return Outcome::Malformed;
        uint32_t sampleSize = uint32_t(box.be(4));
        // The count is cut to what the box can hold: a box of 32 bytes has room for (32 - 20) / 4
        // = 3 sizes, whatever the count field says. This also bounds the allocation below.
        uint32_t count = uint32_t(std::min<int64_t>(box.be(4), (size - 20) / 4));
        if (box.error())
            return Outcome::NotYet;
        if (count > kMaxSampleSizes || (sampleSize == 0 && count == 0)
            || sampleSize >= kUnknownLengthSampleCap)
            return Outcome::Malformed;
        // A constant size needs no table, and its count is not kept. How many samples there are
        // then follows from the chunk offsets and chunk runs.
        if (sampleSize != 0) {
            track.constantSize = sampleSize;
        } else {
            std::vector<uint32_t> sizes(count);
            for (uint32_t& value : sizes)
                value = uint32_t(box.be(4));
            if (box.error())
                return Outcome::NotYet;
            track.sizes = std::move(sizes);
        }
        track.hasStsz = true;
        ++track.boxCounter;
        return Outcome::Next;
    }

    uint32_t count = uint32_t(box.be(4));
    if (box.error())
        return Outcome::NotYet;
    // An empty stss is accepted and, for indexing and playback, acts like a missing one. For the
    // other tables read below, a count of 0 is refused.
    if (count == 0 && type == mp4Code("stss")) {
        track.hasStss = true;
        return Outcome::Next;
    }
    if (count == 0 || count >= kMaxTableEntries)
        return Outcome::Malformed;
    // Each entry takes at least 4 bytes, so a count the box cannot hold is
    // refused before the table is allocated.
    if (int64_t(count) * 4 > box.left())
        return Outcome::Malformed;

    switch (type) {
    case mp4Code("stco"):
    case mp4Code("co64"): {
        std::vector<int64_t> offsets(count);
        for (int64_t& offset : offsets) {
            // A co64 count can pass the 4-byte check above and still run out of box. The reads
            // then yield 0, and the error check after the loop discards the vector.
            offset = type == mp4Code("co64") ? int64_t(box.be(8)) : int64_t(box.be(4));
            if (offset < 0)
                return Outcome::Malformed;
        }
        if (box.error())
            return Outcome::NotYet;
        track.chunkOffsets = std::move(offsets);
        ++track.boxCounter;
        break;
    }
    case mp4Code("stsc"): {
        std::vector<Mp4ChunkRun> runs(count);
        uint64_t sum = 0;
        for (Mp4ChunkRun& run : runs) {
            // The file numbers chunks from 1, while runStartingAt compares with chunk indexes that
            // begin at 0.
            run.firstChunk = uint32_t(box.be(4)) - 1;
            run.samplesPerChunk = uint32_t(box.be(4));
            run.descriptionIndex = uint32_t(box.be(4));
            // The running sum is 64 bits wide, so it cannot wrap before the limit on samples per
            // chunk, taken over all runs, is tested.
            sum += run.samplesPerChunk;
            if (sum > 0xFFFFFF)
                return Outcome::Malformed;
        }
        if (box.error())
            return Outcome::NotYet;
        // A closing sentinel. It gives the last real run a successor to be compared with, and its
        // chunk number lies far above any index the table limit allows.
        runs.push_back({ 0xFFFFFFFF, 0, 0 });
        track.chunkRuns = std::move(runs);
        ++track.boxCounter;
        break;
    }
    case mp4Code("stts"):
    case mp4Code("ctts"): {
        std::vector<Mp4TimeRun> runs(count);
        for (Mp4TimeRun& run : runs) {
            run.count = uint32_t(box.be(4));
            int32_t value = int32_t(uint32_t(box.be(4)));
            // Decode deltas below 0 become 0, so a track's decode time cannot run backwards.
            // Composition offsets keep their sign.
            run.value = type == mp4Code("stts") && value < 0 ? 0 : value;
        }
        if (box.error())
            return Outcome::NotYet;
        if (type == mp4Code("stts")) {
            track.timeRuns = std::move(runs);
            ++track.boxCounter;
        } else {
            track.compositionRuns = std::move(runs);
        }
        break;
    }
    case mp4Code("stss"): {
        std::vector<Mp4SyncSample> syncs(count);
        // Sample numbers stay as the file has them, counted from 1. The two zeros are the offset
        // and time, which indexSamples fills in later.
        for (Mp4SyncSample& sync : syncs)
            sync = { uint32_t(box.be(4)), 0, 0 };
        if (box.error())
            return Outcome::NotYet;
        track.syncSamples = std::move(syncs);
        break;
    }
    default:
        break;
    }
    *present = true;
    return Outcome::Next;
}

Mp4Parser::Outcome Mp4Parser::readSampleDescriptions(Mp4ByteSource& reader, Box& box)
{
    Mp4Track& track = *currentTrack();
    uint64_t version = box.be(1);
    box.skip(3);
    uint32_t count = uint32_t(box.be(4));
    if (box.error())
        return Outcome::NotYet;
    if (version != 0)
        return Outcome::Next;
    if (count == 0 || count > kMaxSampleEntries)
        return Outcome::Malformed;
    // Set before the entries are read, unlike the flags in readTable, so another stsd for this
    // track is refused even while its own entries are being walked.
    track.hasStsd = true;
    ++track.boxCounter;
    for (uint32_t i = 0; i < count && !(m_stop && *m_stop); ++i) {
        int64_t entryStart = box.position();
        int64_t size = int64_t(box.be(4));
        uint32_t format = uint32_t(box.be(4));
        // These 8 bytes complete the 16-byte entry header and make 16 the smallest size accepted
        // below.
        box.skip(8);
        if (box.error())
            return Outcome::NotYet;
        // An entry shorter than its own header, or longer than the box that
        // holds it, leaves no place to continue from.
        if (size < 16 || size > box.end() - entryStart)
            return Outcome::Malformed;
        track.entries.emplace_back();
        // This pointer is how readEsds and readAvcC, reached through a nested walk, know which
        // entry they describe. It points into the vector, so it must be cleared before another
        // entry is added.
        m_currentEntry = &track.entries.back();
        m_currentEntry->format = format;
        int64_t entryEnd = entryStart + size;
        readSampleEntry(reader, box, track, entryEnd);
        m_currentEntry = nullptr;
        // The nested walks moved the reader; the box reads on from the
        // entry's end.
        if (!box.reseat(entryEnd))
            return Outcome::NotYet;
    }
    return Outcome::Next;
}

// Reads the fields that belong to the format and decides whether the track is playable. It reports
// no outcome: on a short entry it returns with what was read so far, and the caller goes on from
// the entry's end.
void Mp4Parser::readSampleEntry(Mp4ByteSource& reader, Box& box, Mp4Track& track, int64_t entryEnd)
{
    Mp4SampleEntry& entry = *m_currentEntry;
    uint32_t format = entry.format;
    int32_t trackIndex = int32_t(m_tracks.size()) - 1;
    if (format == mp4Code("mp4a") || format == mp4Code(".mp3")) {
        track.isAudio = true;
        uint32_t version = uint32_t(box.be(2));
        box.skip(6);
        entry.channels = int32_t(box.be(2));
        entry.sampleSize = int32_t(box.be(2));
        box.skip(4);
        // The rate is a 16.16 fixed-point number: 0xAC440000 divided by 65536 is 44100.
        entry.sampleRate = double(uint32_t(box.be(4))) / 65536.0;
        if (box.error())
            return;
        // The first audio track to get here is the one played; later ones are still marked as
        // audio. For mp4a the same choice is made in readEsds, once a usable configuration has
        // been found.
        if (format == mp4Code(".mp3") && m_audioKind == 0) {
            m_audioKind = int32_t(Mp4SampleKind::Mp3);
            m_audioTrack = trackIndex;
            track.isPlayable = true;
        }
        // Version 1 sound entries carry 16 more bytes before their nested boxes.
        if (version == 1)
            box.skip(16);
        if (format == mp4Code("mp4a") && !box.error())
            searchNested(reader, box, entryEnd, mp4Code("esds"));
        return;
    }
    if (isAvcFormat(format) || isVp6Format(format)) {
        box.skip(16);
        m_videoTrack = trackIndex;
        track.isVideo = true;
        int64_t width = int64_t(box.be(2));
        int64_t height = int64_t(box.be(2));
        if (box.error())
            return;
        // The matrix values are 16.16 fixed point, and adding 32768 rounds to the nearest pixel.
        // With m[0] = 65536, m[3] = 0 and a width of 640 the result is (41943040 + 32768) / 65536
        // = 640. The products need 64 bits, since 65536 times a 16-bit width can pass the 32-bit
        // range.
        const std::array<int32_t, 9>& m = track.matrix;
        entry.width = track.displayWidth
            = int32_t((int64_t(m[0]) * width + int64_t(m[3]) * height + 32768) / 65536);
        entry.height = track.displayHeight
            = int32_t((int64_t(m[1]) * width + int64_t(m[4]) * height + 32768) / 65536);
        box.skip(8);
        uint32_t dataSize = uint32_t(box.be(4));
        uint32_t frameCount = uint32_t(box.be(2));
        box.skip(34);
        uint32_t predefined = uint32_t(box.be(2));
        bool sound = !box.error() && dataSize == 0 && frameCount == 1 && predefined == 0xFFFF;
        // An avc1 entry with room for a nested box does not become playable here. It has to pass
        // the field check above and then have its avcC box accepted by readAvcC. Other AVC and VP6
        // formats go straight on to the lines below.
        if (format == mp4Code("avc1") && entryEnd - box.position() >= 8) {
            if (sound)
                searchNested(reader, box, entryEnd, mp4Code("avcC"));
            return;
        }
        track.isPlayable = true;
        m_hasVideo = true;
        return;
    }
    if (format == mp4Code("jpeg") || format == mp4Code("png ") || format == mp4Code("gif ")) {
        track.isPlayable = true;
        m_hasImage = true;
        return;
    }
    if (format == mp4Code("text")) {
        track.isText = track.isPlayable = m_hasText = true;
        return;
    }
    if (format == mp4Code("tx3g")) {
        track.isText = track.isPlayable = m_hasText = true;
        entry.displayFlags = uint32_t(box.be(4));
        entry.horizontalJustification = int32_t(box.be(1));
        entry.verticalJustification = int32_t(box.be(1));
        entry.backgroundColor = uint32_t(box.be(4));
        entry.boxTop = int32_t(box.be(2));
        entry.boxLeft = int32_t(box.be(2));
        entry.boxBottom = int32_t(box.be(2));
        entry.boxRight = int32_t(box.be(2));
        entry.styleStartChar = uint32_t(box.be(2));
        entry.styleEndChar = uint32_t(box.be(2));
        entry.styleFontId = uint32_t(box.be(2));
        entry.styleFaceFlags = uint32_t(box.be(1));
        entry.styleFontSize = uint32_t(box.be(1));
        entry.styleTextColor = uint32_t(box.be(4));
        // Steps over the header of the font table box that follows the style record, so that the
        // font count is read next.
        box.skip(8);
        uint32_t fonts = uint32_t(box.be(2));
        for (uint32_t i = 0; i < fonts && !box.error(); ++i) {
            Mp4Font font;
            font.id = uint32_t(box.be(2));
            uint32_t length = uint32_t(box.be(1));
            font.name.resize(length);
            // A name cut off by the end of the box ends the list, and the fonts read before it are
            // kept.
            if (!box.bytes(reinterpret_cast<uint8_t*>(font.name.data()), length))
                break;
            font.name.resize(strnlen(font.name.data(), length));
            entry.fonts.push_back(std::move(font));
        }
        return;
    }
    if (format == mp4Code("zmf0") || format == mp4Code("zmf3")) {
        // Only the first data track becomes playable, whichever of the two formats it has.
        if (!m_hasData) {
            track.isPlayable = true;
            m_hasData = true;
        }
    }
}

// The configuration box may sit anywhere inside the entry, even inside an
// intermediate box: every byte offset is tried for its type, and the first
// match is walked as boxes up to the entry's end.
void Mp4Parser::searchNested(Mp4ByteSource& reader, Box& box, int64_t end, uint32_t type)
{
    int64_t start = box.position();
    if (end - start < 8)
        return;
    std::vector<uint8_t> rest(size_t(end - start));
    if (!box.bytes(rest.data(), uint32_t(rest.size())))
        return;
    // A type is preceded by its 4-byte size, so the search starts at 4 and a match at i means a
    // box that starts at i - 4. A match at 4 is a box right at the current position.
    for (size_t i = 4; i + 4 <= rest.size(); ++i) {
        uint32_t code = (uint32_t(rest[i]) << 24) | (uint32_t(rest[i + 1]) << 16)
            | (uint32_t(rest[i + 2]) << 8) | rest[i + 3];
        if (code != type)
            continue;
        // The walk's result is not passed on. Findings reach the parser through m_currentEntry and
        // the track, and a malformed box through m_malformed.
        if (reader.seek(start + int64_t(i) - 4))
            walk(reader, end, false);
        return;
    }
}

// Goes down through nested descriptors to the decoder's configuration. An unexpected tag ends the
// reading and leaves the entry with the values from its fixed fields.
void Mp4Parser::readEsds(Box& box)
{
    Mp4Track& track = *currentTrack();
    Mp4SampleEntry& entry = *m_currentEntry;
    // Lengths come in groups of 7 bits, with the top bit set while more follow, up to 4 bytes. For
    // example 0x81 0x05 gives (1 << 7) | 5 = 133.
    auto descriptorLength = [&box] {
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i) {
            uint32_t byte = uint32_t(box.be(1));
            length = (length << 7) | (byte & 0x7F);
            if (!(byte & 0x80))
                break;
        }
        return length;
    };
    if (box.be(1) != 0)
        return;
    box.skip(3);
    if (box.be(1) == 3) {
        // Called only to step over the length bytes; the value itself is not needed, as the
        // descriptors are read in sequence.
        descriptorLength();
        box.skip(3);
    } else {
        box.skip(2);
    }
    if (box.be(1) != 4 || box.error())
        return;
    descriptorLength();
    box.skip(13);
    if (box.be(1) != 5 || box.error())
        return;
    uint32_t length = descriptorLength();
    if (box.error())
        return;
    // The offset has to be taken before the two bytes below are read, so that the range begins at
    // the first configuration byte. nextSample hands out this range as the AacConfig sample.
    if (length < 0x100000) {
        entry.configLength = length;
        entry.configOffset = box.position();
    }
    uint32_t b0 = uint32_t(box.be(1));
    uint32_t b1 = uint32_t(box.be(1));
    if (box.error())
        return;
    track.aacObjectType = int32_t(b0 >> 3);
    if (track.aacObjectType == 1 || track.aacObjectType == 2 || track.aacObjectType == 5) {
        // The 4-bit index straddles two bytes. For 0x12 0x10 the object type is 0x12 >> 3 = 2, the
        // index is (2 << 1) | 0 = 4, which is 44100 Hz, and the channels are (0x10 >> 3) & 15 = 2.
        uint32_t index = ((b0 & 7) << 1) | (b1 >> 7);
        uint32_t channels = (b1 >> 3) & 15;
        int frequency = kAacFrequencies[index];
        if (index == 15) {
            // 24 explicit bits follow the index, then the channel layout.
            uint32_t b2 = uint32_t(box.be(1)), b3 = uint32_t(box.be(1)), b4 = uint32_t(box.be(1));
            uint32_t bits = (b1 << 24) | (b2 << 16) | (b3 << 8) | b4; // bit 31 is the index's last bit
            frequency = int(((bits >> 7) & 0xFFFFFF));
            channels = (bits >> 3) & 15;
        } else if (index >= 12) {
            frequency = 0;
        }
        // Replaces the rate and channel count from the sample entry's fixed fields. Object types
        // other than 1, 2 and 5 keep those earlier values.
        entry.sampleRate = frequency;
        entry.channels = int32_t(channels);
    }
    if (m_audioKind == 0) {
        m_audioKind = int32_t(Mp4SampleKind::Aac);
        m_audioTrack = int32_t(m_tracks.size()) - 1;
        track.isPlayable = true;
    }
}

// Checks the first bytes of the record and then notes the whole payload as the configuration, to
// be handed out unchanged as the AvcConfig sample.
void Mp4Parser::readAvcC(Box& box, int64_t payload, int64_t end)
{
    Mp4Track& track = *currentTrack();
    Mp4SampleEntry& entry = *m_currentEntry;
    uint32_t version = uint32_t(box.be(1));
    uint32_t profile = uint32_t(box.be(1));
    box.skip(1);
    uint32_t level = uint32_t(box.be(1));
    if (box.error())
        return;
    if (version != 1) {
        m_malformed = true;
        return;
    }
    entry.configOffset = payload;
    entry.configLength = uint32_t(std::min<int64_t>(end - payload, 0xFFFFFFFF));
    track.avcProfile = int32_t(profile);
    track.avcLevel = int32_t(level);
    // Only the first AVC configuration makes its track playable. The flag also turns on the
    // end-of-sequence samples, both in the count made by indexSamples and in nextSample.
    if (!m_hasAvc) {
        track.isPlayable = true;
        m_hasAvc = m_hasVideo = true;
    }
}

// Each item is a box named by its key, and the values sit in data boxes inside it. Every value
// kept becomes a tag of its own, so an item with two data boxes gives two tags with the same key.
Mp4Parser::Outcome Mp4Parser::readItems(Box& box)
{
    while (!(m_stop && *m_stop) && box.left() >= 8 && m_tags.size() < kMaxTags) {
        int64_t itemStart = box.position();
        int64_t itemSize = int64_t(box.be(4));
        uint32_t key = uint32_t(box.be(4));
        if (box.error())
            return Outcome::NotYet;
        // A size that does not fit ends the list without failing the file, and the tags collected
        // so far stay.
        if (itemSize < 1 || itemSize > box.end() - itemStart)
            break;
        int64_t itemEnd = itemStart + itemSize;
        while (itemSize >= 16 && itemEnd - box.position() >= 8 && m_tags.size() < kMaxTags) {
            int64_t childStart = box.position();
            int64_t childSize = int64_t(box.be(4));
            uint32_t childType = uint32_t(box.be(4));
            if (box.error())
                return Outcome::NotYet;
            if (childSize < 8 || childSize > itemEnd - childStart)
                break;
            int64_t childEnd = childStart + childSize;
            // The 16 bytes are the child's header, the value type and the 4 bytes skipped below,
            // so a data box of exactly 16 has an empty value and is dropped.
            if (childType == mp4Code("data") && childSize >= 16) {
                int32_t type = int32_t(box.be(4));
                // These two keys are treated as text whatever type the file declares for them.
                if (key == mp4Code("egid") || key == mp4Code("purl"))
                    type = 1;
                box.skip(4);
                if (box.error())
                    return Outcome::NotYet;
                int64_t valueLength = childEnd - box.position();
                Mp4Tag tag;
                tag.key = key;
                tag.type = type;
                bool keep = valueLength > 0;
                if (!keep) {
                } else if (type == 1) {
                    uint32_t length = uint32_t(std::min<int64_t>(valueLength, kMaxTextBytes));
                    tag.text.resize(length);
                    box.bytes(reinterpret_cast<uint8_t*>(tag.text.data()), length);
                    tag.text.resize(strnlen(tag.text.data(), length));
                } else if (type == 13 || type == 14) {
                    // Kept as raw bytes up to the image limit. What lies beyond it is stepped over
                    // by the move to the child's end.
                    tag.binary.resize(size_t(std::min<int64_t>(valueLength, kMaxImageBytes)));
                    box.bytes(tag.binary.data(), uint32_t(tag.binary.size()));
                } else if (type == 0 && (key == mp4Code("disk") || key == mp4Code("trkn"))) {
                    if (itemSize > 21) {
                        // Two bytes precede the pair of 16-bit numbers: 00 00 00 03 00 0C gives 3
                        // and 12.
                        box.skip(2);
                        tag.integers.push_back(int32_t(box.be(2)));
                        tag.integers.push_back(int32_t(box.be(2)));
                    } else {
                        keep = false;
                    }
                } else if (type == 21 || type == 0) {
                    // The value is cut into big-endian groups of 4 bytes with a shorter last one,
                    // so 6 bytes give a 4-byte and a 2-byte number. At most 64 numbers are kept.
                    while (valueLength > 0 && tag.integers.size() < 64) {
                        uint32_t n = uint32_t(std::min<int64_t>(valueLength, 4));
                        tag.integers.push_back(int32_t(uint32_t(box.be(n))));
                        valueLength -= n;
                    }
                } else {
                    keep = false;
                }
                if (box.error())
                    return Outcome::NotYet;
                if (keep)
                    m_tags.push_back(std::move(tag));
            }
            if (!box.moveTo(childEnd))
                return Outcome::NotYet;
        }
        if (!box.moveTo(itemEnd))
            return Outcome::NotYet;
    }
    return Outcome::Next;
}

Mp4Parser::Outcome Mp4Parser::readChapters(Box& box)
{
    uint64_t version = box.be(1);
    if (box.error())
        return Outcome::NotYet;
    // The first chapter list read in full is the one that counts; later ones are ignored.
    if (m_chaptersRead || version != 0)
        return Outcome::Next;
    box.skip(3);
    uint32_t count = uint32_t(box.be(1));
    std::vector<Mp4Chapter> chapters;
    for (uint32_t i = 0; i < count; ++i) {
        Mp4Chapter chapter;
        chapter.start = int64_t(box.be(8));
        if (chapter.start < 0)
            return Outcome::Malformed;
        uint32_t length = uint32_t(box.be(1));
        if (box.error())
            return Outcome::NotYet;
        chapter.title.resize(length);
        if (!box.bytes(reinterpret_cast<uint8_t*>(chapter.title.data()), length))
            return Outcome::Malformed;
        chapter.title.resize(strnlen(chapter.title.data(), length));
        chapters.push_back(std::move(chapter));
    }
    // Assigned only after the last chapter was read, so a list that fails partway leaves no
    // chapters behind.
    m_chapters = std::move(chapters);
    m_chaptersRead = true;
    return Outcome::Next;
}

Mp4Parser::Outcome Mp4Parser::readSpherical(Mp4ByteSource& reader, int64_t payload, int64_t end)
{
    // As in readMovie, the box is read only when all of it is available. This matters because a
    // uuid box may stand at the top level, where its bytes can still be arriving.
    int64_t available = 0;
    if (!reader.length(available) || available < end)
        return m_fileLength >= 0 && m_fileLength < end ? Outcome::Malformed : Outcome::NotYet;
    if (end - payload + 8 > kMaxSphericalBox)
        return Outcome::Next;
    Box box(reader, payload, end);
    uint8_t uuid[16];
    if (!box.bytes(uuid, 16))
        return Outcome::Next;
    // Many kinds of data use uuid boxes; one with another identifier is passed over before any
    // track is required.
    if (std::memcmp(uuid, kSphericalUuid, 16) != 0)
        return Outcome::Next;
    Mp4Track* track = currentTrack();
    if (!track)
        return Outcome::Malformed;
    std::string text(size_t(box.left()), '\0');
    if (!box.bytes(reinterpret_cast<uint8_t*>(text.data()), uint32_t(text.size())))
        return Outcome::NotYet;
    text.resize(strnlen(text.data(), text.size()));
    track->sphericalXml = std::move(text);
    track->hasSphericalXml = true;
    return Outcome::Next;
}

// ---- The sample sequence ----

namespace {

// These are the formats whose configuration record goes out as a sample of its own. indexSamples
// and nextSample both ask here, which keeps the count in step with what is handed out.
bool isConfigFormat(uint32_t format)
{
    return format == mp4Code("mp4a") || isAvcFormat(format);
}

// The chunk-run cursor: runs that start at the same chunk as the next one
// are passed over, and a run that starts at this chunk becomes current.
const Mp4ChunkRun* runStartingAt(const Mp4Track& track, uint32_t& runIndex, uint32_t chunk)
{
    // A null result means the chunk lies inside a run, and the caller keeps the samples per chunk
    // it already has. With runs starting at chunks 0 and 4, chunk 0 gives the first, 1 to 3 give
    // null and 4 gives the second. The caller must move runIndex on after using a run.
    const std::vector<Mp4ChunkRun>& runs = track.chunkRuns;
    while (runIndex + 1 < runs.size() && runs[runIndex].firstChunk == runs[runIndex + 1].firstChunk)
        ++runIndex;
    if (runIndex < runs.size() && runs[runIndex].firstChunk == chunk)
        return &runs[runIndex];
    return nullptr;
}

// The next entry of a run table, moving past used-up runs; null when the
// runs are exhausted.
const Mp4TimeRun* takeRun(const std::vector<Mp4TimeRun>& runs, uint32_t& index, uint32_t& used)
{
    // Runs with a count of 0 are passed over here too. With runs of (2, 100) and (1, 50),
    // successive calls give 100, 100, 50 and then null.
    while (index < runs.size() && used >= runs[index].count) {
        ++index;
        used = 0;
    }
    if (index >= runs.size())
        return nullptr;
    ++used;
    return &runs[index];
}

} // namespace

// Plays through the tables with local cursors, leaving those in the tracks at their start for
// nextSample. It counts the samples and gives each sync sample its file offset and decode time.
void Mp4Parser::indexSamples()
{
    int64_t count = 0;
    for (Mp4Track& track : m_tracks) {
        if (!track.usable() || track.chunkOffsets.empty())
            continue;
        uint32_t runIndex = 0, run = 0, timeRun = 0, timeUsed = 0, number = 0, sync = 0;
        int32_t previous = -1;
        int64_t time = 0;
        // Past the number in the last sync entry there is nothing more to fill in, so the search
        // below is skipped.
        uint32_t lastSync = track.syncSamples.empty() ? 0 : track.syncSamples.back().number;
        bool walking = true;
        for (uint32_t chunk = 0; chunk < track.chunkOffsets.size() && walking; ++chunk) {
            if (const Mp4ChunkRun* start = runStartingAt(track, runIndex, chunk)) {
                run = start->samplesPerChunk;
                uint32_t description = start->descriptionIndex;
                // A change of description hands out its configuration record
                // first; those records are counted here so the index holds
                // every sample.
                if (description >= 1 && description <= track.entries.size()
                    && isConfigFormat(track.entries[description - 1].format)
                    && int32_t(description) != previous)
                    ++count;
                // Stored for formats without a configuration record as well. Descriptions in the
                // order 1, 2, 1 therefore bring the record of 1 twice, as they do in nextSample.
                previous = int32_t(description);
                ++runIndex;
            }
            // Without sync samples there are no offsets or times to work out, so the chunk's
            // samples are added in one step. The value of run carries over from the chunk that
            // began the run.
            if (track.syncSamples.empty()) {
                count += run;
                continue;
            }
            int64_t offset = track.chunkOffsets[chunk];
            for (uint32_t s = 0; s < run; ++s) {
                // Past the limit the movie is refused anyway; one constant
                // size and delta would otherwise walk every counted sample.
                if (count >= kMaxSamples) {
                    walking = false;
                    break;
                }
                int64_t delta = 0;
                // A single run applies to every sample, whatever its count says. nextSample has
                // the same rule, and the two must agree for the times to match.
                if (track.timeRuns.size() == 1) {
                    delta = track.timeRuns[0].value;
                } else if (const Mp4TimeRun* timing = takeRun(track.timeRuns, timeRun, timeUsed)) {
                    delta = timing->value;
                } else {
                    walking = false;
                    break;
                }
                uint32_t size = track.constantSize;
                if (!size) {
                    if (number >= track.sizes.size()) {
                        walking = false;
                        break;
                    }
                    size = track.sizes[number];
                }
                if (number < lastSync) {
                    // Sync numbers count from 1 and number counts from 0, hence the + 1. Entries
                    // that name an earlier sample are passed over.
                    while (sync < track.syncSamples.size() && track.syncSamples[sync].number < number + 1)
                        ++sync;
                    // A loop rather than a test, so that repeated entries for one sample all get
                    // its offset and time.
                    for (; sync < track.syncSamples.size() && track.syncSamples[sync].number == number + 1;
                         ++sync) {
                        track.syncSamples[sync].offset = offset;
                        track.syncSamples[sync].time = time;
                    }
                }
                // Samples in a chunk lie one after another, so each begins where the sizes before
                // it end.
                offset += size;
                ++count;
                time += delta;
                ++number;
            }
        }
        // The end of sequence closes each AVC file's video track once.
        if (track.isVideo && m_hasAvc)
            ++count;
    }
    m_totalSamples = count;
}

// No sample is larger than the file; with the length unknown, none is
// larger than 16 MiB.
uint32_t Mp4Parser::capSize(uint32_t size) const
{
    int64_t cap = m_fileLength > 0 ? m_fileLength : kUnknownLengthSampleCap;
    return uint32_t(std::min<int64_t>(size, cap));
}

bool Mp4Parser::samplesLeft(const Mp4Track& track) const
{
    return track.chunk < track.chunkOffsets.size();
}

// Leaves the track in the state of one that ran out normally, so an AVC video track closed early
// still gets its end-of-sequence sample.
void Mp4Parser::closeTrack(Mp4Track& track)
{
    track.chunk = uint32_t(track.chunkOffsets.size());
    track.sampleInChunk = 0;
}

// Hands out one sample per call, taken from the track whose next sample is earliest in decode
// time. All progress is kept in the tracks, so calls simply continue. After the last sample come
// the end-of-sequence samples, and then false.
bool Mp4Parser::nextSample(Mp4Sample& sample)
{
    for (;;) {
        int32_t best = -1;
        double bestTime = 0;
        for (size_t i = 0; i < m_tracks.size(); ++i) {
            const Mp4Track& track = m_tracks[i];
            if (!track.usable() || !samplesLeft(track) || track.timescale == 0)
                continue;
            // Compared in seconds, as tracks have different timescales: 3000 at 90000 is 0.033 and
            // goes before 2048 at 48000, which is 0.043. On equal times the track with the lower
            // index wins.
            double time = double(track.decodeTime) / double(track.timescale);
            if (best < 0 || time < bestTime) {
                best = int32_t(i);
                bestTime = time;
            }
        }
        if (best < 0)
            break;
        Mp4Track& track = m_tracks[size_t(best)];

        if (track.sampleInChunk == 0) {
            // Each chunk has its own place in the file, so the running offset is set anew here.
            track.nextOffset = track.chunkOffsets[track.chunk];
            if (const Mp4ChunkRun* start = runStartingAt(track, track.runIndex, track.chunk)) {
                uint32_t description = start->descriptionIndex;
                track.samplesPerChunk = start->samplesPerChunk;
                // Descriptions are numbered from 1. A number outside the entries leaves the
                // track's kind as it was.
                if (description >= 1 && description <= track.entries.size()) {
                    const Mp4SampleEntry& entry = track.entries[description - 1];
                    track.kind = kindOfFormat(entry.format);
                    if (isConfigFormat(entry.format) && int32_t(description) != track.previousDescription) {
                        // The configuration goes first; the next call comes
                        // back to this chunk start and hands out its sample.
                        track.previousDescription = int32_t(description);
                        bool aac = entry.format == mp4Code("mp4a");
                        sample.kind = aac ? Mp4SampleKind::AacConfig : Mp4SampleKind::AvcConfig;
                        sample.frameType = aac ? 2 : 1;
                        sample.offset = entry.configOffset;
                        sample.size = capSize(entry.configLength);
                        sample.compositionOffset = 0;
                        sample.decodeTime = toMilliseconds(double(track.decodeTime), track.timescale);
                        sample.track = uint8_t(best);
                        return true;
                    }
                }
                track.previousDescription = int32_t(description);
                ++track.runIndex;
            }
            // A chunk without samples holds nothing to hand out.
            if (track.samplesPerChunk == 0) {
                ++track.chunk;
                continue;
            }
        }

        // Reached only after any configuration has gone out, so a configuration sample uses up no
        // time run or size.
        int64_t delta = 0;
        if (track.timeRuns.size() == 1) {
            delta = track.timeRuns[0].value;
        } else if (const Mp4TimeRun* timing = takeRun(track.timeRuns, track.timeRun, track.timeUsed)) {
            delta = timing->value;
        } else {
            // A track whose tables end early is closed; the other tracks
            // still hand out their samples.
            closeTrack(track);
            continue;
        }
        uint32_t size = track.constantSize;
        if (!size) {
            if (track.sampleNumber >= track.sizes.size()) {
                closeTrack(track);
                continue;
            }
            size = track.sizes[track.sampleNumber];
        }
        int32_t compositionOffset = 0;
        int32_t decodeMs = toMilliseconds(double(track.decodeTime), track.timescale);
        if (!track.compositionRuns.empty()) {
            const Mp4TimeRun* composition
                = takeRun(track.compositionRuns, track.compositionRun, track.compositionUsed);
            if (!composition) {
                closeTrack(track);
                continue;
            }
            // The difference of two rounded times, not the rounded offset, so that decode time
            // plus offset is exactly the rounded composition time. At 90000, a decode time of 3003
            // (33 ms) and an offset of 3003 give 67 - 33 = 34, where the offset alone would round
            // to 33.
            compositionOffset
                = toMilliseconds(double(track.decodeTime + composition->value), track.timescale) - decodeMs;
        }
        sample.kind = track.kind;
        sample.offset = track.nextOffset;
        sample.size = capSize(size);
        sample.decodeTime = decodeMs;
        sample.compositionOffset = compositionOffset;
        sample.track = uint8_t(best);
        // Advances by the size in the table, not the capped one, which keeps the following offsets
        // equal to those in indexSamples.
        track.nextOffset += size;

        bool avcOrImage = track.kind == Mp4SampleKind::Avc || track.kind == Mp4SampleKind::Image;
        // Here 0 marks a sample not known to be a sync sample. For sync samples, AVC and images
        // use 1 and the other kinds use 2.
        sample.frameType = 0;
        if (!track.syncSamples.empty()) {
            const std::vector<Mp4SyncSample>& syncs = track.syncSamples;
            while (track.nextSync < syncs.size() && syncs[track.nextSync].number < track.sampleNumber + 1)
                ++track.nextSync;
            if (track.nextSync < syncs.size() && syncs[track.nextSync].number == track.sampleNumber + 1) {
                sample.frameType = avcOrImage ? 1 : 2;
                ++track.nextSync;
            }
        } else if (track.kind == Mp4SampleKind::Avc && track.sampleNumber == 0) {
            sample.frameType = 1;
        }

        // The cursors move only after the sample was filled in, so it carries the time at which it
        // starts.
        track.decodeTime += delta;
        ++track.sampleNumber;
        if (++track.sampleInChunk >= track.samplesPerChunk) {
            track.sampleInChunk = 0;
            ++track.chunk;
        }
        // A sample of an unknown kind has still moved its track forward, so the loop can pick
        // again without handing it out.
        if (sample.kind != Mp4SampleKind::None)
            return true;
    }

    for (size_t i = 0; i < m_tracks.size(); ++i) {
        Mp4Track& track = m_tracks[i];
        // A chunk cursor exactly equal to the number of chunks means finished but not yet
        // announced. Raising it by one below takes the track out of this test, so each track is
        // announced once.
        if (!track.usable() || !track.isVideo || !m_hasAvc || track.chunk != track.chunkOffsets.size()
            || track.sampleInChunk != 0)
            continue;
        sample.kind = Mp4SampleKind::AvcEndOfSequence;
        sample.offset = 0;
        sample.size = 0;
        sample.compositionOffset = 0;
        // The decode time has by now been advanced past the last sample, so this is the time at
        // which that sample ends.
        sample.decodeTime = track.timescale ? toMilliseconds(double(track.decodeTime), track.timescale) : 0;
        sample.frameType = 1;
        sample.track = uint8_t(i);
        ++track.chunk;
        return true;
    }
    return false;
}
