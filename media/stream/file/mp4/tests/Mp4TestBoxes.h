// media/stream/file/mp4/tests/Mp4TestBoxes.h: a small box writer for the
// MP4 tests: the boxes the CLI fixtures do not carry (VP6 tracks, 64-bit
// sizes, XMP and spherical boxes, two sample descriptions, broken tables)
// and a whole movie from a short track description.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace mp4test {

using Bytes = std::vector<uint8_t>;

// Builds MP4 files in memory from the inside out: the put functions append raw values, the box
// functions put a size and type in front of a payload, and track and movie assemble whole files
// from a TrackLayout. The media data is written before the movie box, so the sample positions are
// fixed by the time the tables are made. One running offset passes from track to track and must
// follow the order in which the sample bytes were written. The constant here is a zero byte whose
// address the tests hand to open and parse.
inline const volatile uint8_t kGo = 0;

#ifdef VH_MP4_FIXTURES
// A file that cannot be opened gives an empty vector, so a test should check for that before
// relying on the content.
inline Bytes readFixture(const std::string& name)
{
    std::ifstream in(std::string(VH_MP4_FIXTURES) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
#endif

// Writes big-endian: 0x1234 in 4 bytes becomes 00 00 12 34. Bytes of the value above the given
// width are dropped. The test for i < 8 also avoids a shift of 64 bits or more, which is
// undefined.
inline void put(Bytes& out, uint64_t value, int bytes)
{
    // Wider than 8 bytes: leading zeros (reserved runs).
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(i < 8 ? uint8_t(value >> (i * 8)) : 0);
}

inline void put(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// Copies exactly four characters without a terminator, so the code must not be shorter than that.
inline void putCode(Bytes& out, const char* code)
{
    out.insert(out.end(), code, code + 4);
}

// The size field includes its own 8-byte header, so a payload of 12 gives a box of 20.
inline Bytes box(const char* type, const Bytes& payload)
{
    Bytes out;
    put(out, payload.size() + 8, 4);
    putCode(out, type);
    put(out, payload);
    return out;
}

// A 32-bit size of 1 announces that the real size follows the type as 64 bits. The header is then
// 16 bytes, so a payload of 40 gives 56.
inline Bytes box64(const char* type, const Bytes& payload)
{
    Bytes out;
    put(out, 1, 4);
    putCode(out, type);
    put(out, payload.size() + 16, 8);
    put(out, payload);
    return out;
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        put(out, part);
    return out;
}

// Version and flags, then 32-bit fields.
inline Bytes full(std::initializer_list<uint32_t> fields, uint32_t version = 0)
{
    // The version takes one byte and the flags three, so two fields make 12 bytes in all.
    Bytes out;
    put(out, version, 1);
    put(out, 0, 3);
    for (uint32_t field : fields)
        put(out, field, 4);
    return out;
}

// The fixed part is 78 bytes, or 86 with the box header, and child boxes such as "avcC" must start
// right after it. The reserved runs therefore have to keep their widths.
inline Bytes visualEntry(const char* format, uint16_t width, uint16_t height, const Bytes& children = {})
{
    Bytes out;
    put(out, 0, 6);
    put(out, 1, 2);
    put(out, 0, 16);
    put(out, width, 2);
    put(out, height, 2);
    put(out, 0x00480000, 4);
    put(out, 0x00480000, 4);
    put(out, 0, 4);
    put(out, 1, 2);
    put(out, 0, 32);
    put(out, 0x18, 2);
    put(out, 0xFFFF, 2);
    put(out, children);
    return box(format, out);
}

// A record with no parameter sets: the low bits of 0xFF give 4-byte lengths, 0xE0 counts zero
// sequence sets and the last byte zero picture sets. The profile is adjustable so that two entries
// can differ.
inline Bytes avcC(uint8_t profile = 66, uint8_t level = 30)
{
    return box("avcC", { 1, profile, 0, level, 0xFF, 0xE0, 0x00 });
}

inline Bytes esds()
{
    // ES descriptor, decoder config (AAC), decoder specific info: AAC LC,
    // 44100 Hz, two channels.
    Bytes out = full({});
    // The lengths nest and must be changed together: 0x11 covers 13 bytes of decoder fields and
    // the 4 of the specific info, 0x19 covers 3 + 2 + 17 + 3. The bytes 0x12 0x10 read as object
    // type 2, frequency index 4 for 44100 Hz and 2 channels.
    put(out,
        { 0x03, 0x19, 0x00, 0x01, 0x00, 0x04, 0x11, 0x40, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x05, 0x02,
            0x12, 0x10, 0x06, 0x01, 0x02 });
    return box("esds", out);
}

inline Bytes audioEntry(const char* format, const Bytes& children)
{
    Bytes out;
    put(out, 0, 6);
    put(out, 1, 2);
    put(out, 0, 2); // version
    put(out, 0, 6);
    put(out, 2, 2);
    put(out, 16, 2);
    put(out, 0, 4);
    // The rate is 16.16 fixed point. The cast is needed because 44100 shifted by 16 no longer fits
    // a signed 32-bit int.
    put(out, uint64_t(44100) << 16, 4);
    put(out, children);
    return box(format, out);
}

// The plan from which track writes one "trak" box. The number of sizes is the number of samples;
// positions, durations and chunk runs are derived from it. The extra members are appended
// unchanged, which is how tests create repeated or unusual boxes.
struct TrackLayout {
    std::string handler = "vide";
    std::vector<Bytes> entries; // sample entries
    uint32_t timescale = 1000;
    std::vector<uint32_t> sizes;
    // Ticks per sample: 100 at a scale of 1000 makes samples 100 ms apart.
    uint32_t delta = 100;
    // Description index per chunk (one sample per chunk); empty: all 1.
    std::vector<uint32_t> chunkDescriptions;
    std::vector<uint32_t> syncs; // empty: no stss
    bool stts = true;
    // The identity: the first two diagonal values are 1.0 in 16.16 fixed point, the last is 1.0 in
    // 2.30.
    std::array<int32_t, 9> matrix { 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000 };
    Bytes extraStbl; // appended to the sample table (a second stsz, say)
    Bytes extraMdia;
    Bytes extraTrak;
};

// On entry dataOffset is the file position of this track's first sample byte, and on return it is
// that of the next track. Callers must therefore build tracks in the order of their data.
inline Bytes track(const TrackLayout& layout, int64_t& dataOffset, bool wide = false)
{
    Bytes tkhd = full({ 0, 0, 1, 0, 0, 0, 0, 0, 0 });
    for (int32_t value : layout.matrix)
        put(tkhd, uint32_t(value), 4);
    put(tkhd, 0, 8);
    Bytes mdhd = full({ 0, 0, layout.timescale, uint32_t(layout.sizes.size()) * layout.delta });
    put(mdhd, 0x15C7, 2);
    put(mdhd, 0, 2);
    Bytes stsd = full({ uint32_t(layout.entries.size()) });
    for (const Bytes& entry : layout.entries)
        put(stsd, entry);
    uint32_t samples = uint32_t(layout.sizes.size());
    Bytes stts = full({ 1, samples, layout.delta });
    // One sample per chunk; a new run wherever the description changes.
    Bytes runs;
    // The count precedes the runs in the box, so the runs are collected separately first.
    // Descriptions 1, 2, 2, 1 give three runs, starting at chunks 1, 2 and 4.
    uint32_t runCount = 0;
    for (uint32_t chunk = 0; chunk < samples; ++chunk) {
        // A list that is not empty needs an entry for every sample, as it is indexed by chunk.
        uint32_t description = layout.chunkDescriptions.empty() ? 1 : layout.chunkDescriptions[chunk];
        uint32_t previous
            = chunk == 0 ? 0 : (layout.chunkDescriptions.empty() ? 1 : layout.chunkDescriptions[chunk - 1]);
        if (chunk == 0 || description != previous) {
            put(runs, chunk + 1, 4);
            put(runs, 1, 4);
            put(runs, description, 4);
            ++runCount;
        }
    }
    Bytes stsc = full({ runCount });
    put(stsc, runs);
    // A common size of 0 says that a size for each sample follows.
    Bytes stsz = full({ 0, samples });
    Bytes stco = full({ samples });
    Bytes co64 = full({ samples });
    // Both offset tables are filled side by side and one is chosen below. In a first track of
    // 30-byte samples the offsets are 28, 58, 88 and so on.
    for (uint32_t size : layout.sizes) {
        put(stsz, size, 4);
        put(stco, uint64_t(dataOffset), 4);
        put(co64, uint64_t(dataOffset), 8);
        dataOffset += size;
    }
    Bytes stbl = box("stsd", stsd);
    if (layout.stts)
        put(stbl, box("stts", stts));
    put(stbl, box("stsc", stsc));
    put(stbl, box("stsz", stsz));
    put(stbl, wide ? box("co64", co64) : box("stco", stco));
    if (!layout.syncs.empty()) {
        Bytes stss = full({ uint32_t(layout.syncs.size()) });
        for (uint32_t sync : layout.syncs)
            put(stss, sync, 4);
        put(stbl, box("stss", stss));
    }
    // Added last, so a repeated table comes after the regular one.
    put(stbl, layout.extraStbl);
    Bytes hdlr = full({ 0 });
    putCode(hdlr, layout.handler.c_str());
    put(hdlr, 0, 13);
    Bytes mdia
        = cat({ box("mdhd", mdhd), box("hdlr", hdlr), box("minf", box("stbl", stbl)), layout.extraMdia });
    return box("trak", cat({ box("tkhd", tkhd), box("mdia", mdia), layout.extraTrak }));
}

// ftyp, mdat of the samples' bytes (each sample filled with its track
// number), then the movie box with extraMoov, then what follows.
inline Bytes movie(const std::vector<TrackLayout>& tracks, const Bytes& extraMoov = {},
    const Bytes& afterMoov = {}, bool wide = false)
{
    Bytes ftyp = box("ftyp", { 'i', 's', 'o', 'm', 0, 0, 2, 0, 'i', 's', 'o', 'm' });
    Bytes data;
    // The bytes go in track by track and sample by sample, the order in which the offsets are
    // handed out below.
    for (size_t t = 0; t < tracks.size(); ++t)
        for (uint32_t size : tracks[t].sizes)
            data.insert(data.end(), size, uint8_t(t + 1));
    Bytes mdat = box("mdat", data);
    // The first sample byte lies behind the file type box and the 8-byte header of the media data:
    // 20 + 8 = 28.
    int64_t offset = int64_t(ftyp.size()) + 8;
    Bytes moov = box("mvhd", [] {
        Bytes mvhd = full({ 0, 0, 1000, 0 });
        put(mvhd, 0, 80);
        return mvhd;
    }());
    // The same offset variable is passed by reference through all tracks, so each continues where
    // the one before it ended.
    for (const TrackLayout& layout : tracks)
        put(moov, track(layout, offset, wide));
    put(moov, extraMoov);
    return cat({ ftyp, mdat, box("moov", moov), afterMoov });
}

// Sync numbers count from 1 and stay at 1 and 4 whatever the sample count, so tests with other
// counts may need to set their own.
inline TrackLayout avcTrack(uint32_t samples = 5)
{
    TrackLayout layout;
    layout.entries = { visualEntry("avc1", 64, 48, avcC()) };
    layout.sizes.assign(samples, 30);
    layout.syncs = { 1, 4 };
    return layout;
}

// Leaves the sync list empty, so no sync table is written for audio.
inline TrackLayout aacTrack(uint32_t samples = 5)
{
    TrackLayout layout;
    layout.handler = "soun";
    layout.entries = { audioEntry("mp4a", esds()) };
    layout.sizes.assign(samples, 20);
    return layout;
}

} // namespace mp4test
