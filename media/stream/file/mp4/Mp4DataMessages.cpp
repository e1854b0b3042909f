// media/stream/file/mp4/Mp4DataMessages.cpp: onMetaData, onTextData and
// onImageData bodies in ZMF0, with the ZMF3 escape for byte arrays.
#include "media/stream/file/mp4/Mp4DataMessages.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Serialises what the MP4 parser found, and single text or image samples, into self-contained
// message bodies. Small write methods append big-endian fields to one buffer, and the three build
// methods call them in the exact order of the output, since nothing is patched afterwards. Counts
// must therefore be known before an array is opened. Samples are read through a bounds-checked
// cursor whose failure makes the text builder give up the whole message. Text passes through a
// conversion to UTF-8 before it is written as a value.
void encodeUtf8(std::string& out, uint32_t unit)
{
    if (unit < 0x80) {
        out.push_back(char(unit));
    } else if (unit < 0x800) {
        // For example 0xE9 becomes the two bytes C3 A9.
        out.push_back(char(0xC0 | (unit >> 6)));
        out.push_back(char(0x80 | (unit & 0x3F)));
    } else {
        out.push_back(char(0xE0 | (unit >> 12)));
        out.push_back(char(0x80 | ((unit >> 6) & 0x3F)));
        out.push_back(char(0x80 | (unit & 0x3F)));
    }
}

// Chooses by the first two bytes: FF FF gives an empty string, FE FF is taken as big-endian UTF-16
// and converted, and anything else is copied unchanged. FE FF 00 41 becomes "A"; an odd last byte
// is dropped.
std::string convertStored(std::string_view text)
{
    if (text.size() >= 2 && uint8_t(text[0]) == 0xFF && uint8_t(text[1]) == 0xFF)
        return {};
    if (text.size() >= 2 && uint8_t(text[0]) == 0xFE && uint8_t(text[1]) == 0xFF) {
        std::string out;
        for (size_t i = 2; i + 1 < text.size(); i += 2)
            encodeUtf8(out, (uint32_t(uint8_t(text[i])) << 8) | uint8_t(text[i + 1]));
        return out;
    }
    return std::string(text);
}

// Big-endian fields of one sample; a field is read only when it lies
// wholly inside the sample.
struct SampleCursor {
    // Both end and position are offsets from this pointer, so a second cursor over one box can
    // share the same sample.
    const uint8_t* data;
    uint64_t end;
    uint64_t position = 0;
    bool failed = false;

    // Reads n bytes, at most 4 to fit the result. A failure sticks: later reads return 0 and do
    // not move, so a caller can read several fields and test failed once.
    uint32_t be(uint32_t n)
    {
        if (failed || end - position < n) {
            failed = true;
            return 0;
        }
        uint32_t value = 0;
        for (uint32_t i = 0; i < n; ++i)
            value = (value << 8) | data[position + i];
        position += n;
        return value;
    }
    // Returns a view into the sample, not a copy, so it must be used while the sample's bytes are
    // alive.
    std::string_view text(uint32_t n)
    {
        if (failed || end - position < n) {
            failed = true;
            return {};
        }
        std::string_view out(reinterpret_cast<const char*>(data + position), n);
        position += n;
        return out;
    }
};

} // namespace

// Treats each byte as a character of its own, so the result can be longer than four bytes: A9 6E
// 61 6D becomes C2 A9 6E 61 6D.
std::string fourccToText(uint32_t code)
{
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        encodeUtf8(out, (code >> shift) & 0xFF);
    return out;
}

// Unpacks three 5-bit letters, where 1 is 'a'. 0x15C7 holds 5, 14 and 7, which gives "eng"; a zero
// letter becomes a space.
std::string languageCodeToText(uint32_t code)
{
    std::string out;
    for (int shift = 10; shift >= 0; shift -= 5) {
        uint32_t value = (code >> shift) & 31;
        out.push_back(value ? char(0x60 + value) : ' ');
    }
    return out;
}

// Clears the buffer, so it has to be the first call of a message. The handler name is written as a
// string value, preceded by one zero byte in the ZMF3 form.
void DataMessageWriter::begin(std::string_view handler)
{
    m_buffer.clear();
    m_buffer.reserve(2048);
    if (m_zmf3)
        writeByte(0);
    writeByte(2);
    writeKey(handler);
}

void DataMessageWriter::writeU16(uint32_t value)
{
    writeByte(uint8_t(value >> 8));
    writeByte(uint8_t(value));
}

void DataMessageWriter::writeU32(uint32_t value)
{
    writeU16(value >> 16);
    writeU16(value & 0xFFFF);
}

// Writes a 16-bit length and the bytes with no type marker, as property names need. Anything past
// 65535 bytes is cut so that the length and the bytes still agree.
void DataMessageWriter::writeKey(std::string_view key)
{
    size_t length = key.size() < 0xFFFF ? key.size() : 0xFFFF;
    writeU16(uint32_t(length));
    m_buffer.insert(m_buffer.end(), key.begin(), key.begin() + std::ptrdiff_t(length));
}

void DataMessageWriter::writeString(std::string_view stored)
{
    // Converted before the length is tested, because conversion can change the size: a two-byte
    // unit may become three bytes.
    std::string text = convertStored(stored);
    // 65535 bytes is the most writeKey can carry uncut; longer text takes the marker with a 32-bit
    // length instead.
    if (text.size() >= 65536) {
        writeByte(12);
        writeU32(uint32_t(std::min<size_t>(text.size(), 0xFFFFFFFF)));
        m_buffer.insert(m_buffer.end(), text.begin(), text.end());
        return;
    }
    writeByte(2);
    writeKey(text);
}

void DataMessageWriter::writeNumber(double value)
{
    writeByte(0);
    // The raw bits of the double go out highest byte first, so 1.0 is written as 3F F0 and six
    // zero bytes after the marker.
    uint64_t bits = std::bit_cast<uint64_t>(value);
    for (int shift = 56; shift >= 0; shift -= 8)
        writeByte(uint8_t(bits >> shift));
}

void DataMessageWriter::writeNumberProperty(std::string_view key, double value)
{
    writeKey(key);
    writeNumber(value);
}

void DataMessageWriter::writeStringProperty(std::string_view key, std::string_view text)
{
    writeKey(key);
    writeString(text);
}

// Writes 7 bits a byte, high part first, with the top bit set while more bytes follow. 300 becomes
// 82 2C. The fourth byte carries a full 8 bits, which makes 7 + 7 + 7 + 8 = 29; higher bits of the
// value are dropped.
void DataMessageWriter::writeU29(uint32_t value)
{
    value &= 0x1FFFFFFF;
    if (value < 0x80) {
        writeByte(uint8_t(value));
    } else if (value < 0x4000) {
        writeByte(uint8_t(0x80 | (value >> 7)));
        writeByte(uint8_t(value & 0x7F));
    } else if (value < 0x200000) {
        writeByte(uint8_t(0x80 | (value >> 14)));
        writeByte(uint8_t(0x80 | ((value >> 7) & 0x7F)));
        writeByte(uint8_t(value & 0x7F));
    } else {
        writeByte(uint8_t(0x80 | (value >> 22)));
        writeByte(uint8_t(0x80 | ((value >> 15) & 0x7F)));
        writeByte(uint8_t(0x80 | ((value >> 8) & 0x7F)));
        writeByte(uint8_t(value));
    }
}

// The list is closed by endObject, not by its count: the builders pass 0 for the outer list and
// still write properties into it.
void DataMessageWriter::beginList(uint32_t count)
{
    writeByte(8);
    writeU32(count);
}

// An empty key followed by the end marker. It closes both lists and objects.
void DataMessageWriter::endObject()
{
    writeU16(0);
    writeByte(9);
}

// Has no end marker, so exactly count values must follow or the rest of the message is read out of
// step.
void DataMessageWriter::beginStrictArray(uint32_t count)
{
    writeByte(10);
    writeU32(count);
}

void DataMessageWriter::writeByteArray(const uint8_t* bytes, size_t length)
{
    // The length travels as (length << 1) | 1 in 29 bits; a longer array
    // cannot be expressed and is written empty rather than with a wrong
    // length that would misframe the rest of the message.
    if (length >= (size_t(1) << 28))
        length = 0;
    writeByte(17);
    writeByte(12);
    // A length of 300 travels as 601, written as 84 59.
    writeU29(uint32_t(length << 1) | 1);
    m_buffer.insert(m_buffer.end(), bytes, bytes + length);
}

std::vector<uint8_t> DataMessageWriter::buildMetaData(const Mp4Parser& parser, bool zmf3)
{
    DataMessageWriter w(zmf3);
    const std::vector<Mp4Track>& tracks = parser.tracks();
    w.begin("onMetaData");
    w.beginList(0);

    // The longest usable track decides, in seconds: 900000 ticks at 90000 is 10, 463050 at 44100
    // is 10.5, so 10.5 is written. A track with timescale 0 is passed over to avoid dividing by
    // it.
    double duration = 0;
    for (const Mp4Track& track : tracks)
        if (track.usable() && track.timescale)
            duration = std::max(duration, double(track.duration) / double(track.timescale));
    w.writeNumberProperty("duration", duration);
    w.writeNumberProperty("moovposition", double(parser.moovPosition()));

    for (const Mp4Track& track : tracks) {
        if (!track.usable() || track.entries.empty())
            continue;
        // Only the first sample entry is looked at. A width and height mark it as a picture;
        // otherwise a sample rate marks it as sound.
        const Mp4SampleEntry& entry = track.entries[0];
        if (entry.width != 0 && entry.height != 0) {
            w.writeNumberProperty("width", double(uint32_t(entry.width)));
            w.writeNumberProperty("height", double(uint32_t(entry.height)));
            w.writeStringProperty("videocodecid", fourccToText(entry.format));
        } else if (entry.sampleRate > 0) {
            w.writeStringProperty("audiocodecid", fourccToText(entry.format));
        }
    }
    // The index is tested before the cast to size_t, where a negative one would turn into a huge
    // subscript.
    if (parser.hasAvc() && parser.videoTrack() >= 0) {
        const Mp4Track& video = tracks[size_t(parser.videoTrack())];
        w.writeNumberProperty("avcprofile", video.avcProfile);
        w.writeNumberProperty("avclevel", video.avcLevel);
    }
    if (parser.audioKind() == int32_t(Mp4SampleKind::Aac) && parser.audioTrack() >= 0)
        w.writeNumberProperty("aacaot", tracks[size_t(parser.audioTrack())].aacObjectType);
    for (const Mp4Track& track : tracks) {
        if (!track.usable() || !track.isVideo)
            continue;
        // Taken from the first time run only, so it is the rate at the start of the track: a
        // timescale of 30000 with 1001 ticks a sample gives about 29.97.
        if (!track.timeRuns.empty() && track.timeRuns[0].value != 0)
            w.writeNumberProperty(
                "videoframerate", double(track.timescale) / double(track.timeRuns[0].value));
        if (!track.syncSamples.empty()) {
            w.writeKey("seekpoints");
            w.beginStrictArray(uint32_t(track.syncSamples.size()));
            for (const Mp4SyncSample& sync : track.syncSamples) {
                w.beginObject();
                // Rounded to whole milliseconds and written in seconds: tick 1001 at 30000 is
                // 0.03337 and becomes 0.033.
                w.writeNumberProperty(
                    "time", std::nearbyint(double(sync.time) / track.timescale * 1000) / 1000);
                w.writeNumberProperty("offset", double(sync.offset));
                w.endObject();
            }
        }
    }
    for (const Mp4Track& track : tracks) {
        if (!track.usable() || !track.isAudio || track.isVideo || track.entries.empty())
            continue;
        w.writeNumberProperty("audiosamplerate", track.entries[0].sampleRate);
        w.writeNumberProperty("audiochannels", track.entries[0].channels);
    }

    const std::vector<Mp4Tag>& tags = parser.tags();
    if (!tags.empty()) {
        w.writeKey("tags");
        w.beginList(uint32_t(tags.size()));
        for (size_t i = 0; i < tags.size(); ++i) {
            const Mp4Tag& tag = tags[i];
            std::string key = fourccToText(tag.key);
            // The language is added to the key, as in "xxxx-eng", which keeps translations of one
            // tag apart.
            if (tag.language)
                key += "-" + languageCodeToText(tag.language);
            w.writeKey(key);
            if (tag.type == 0 || tag.type == 21) {
                // One integer is written as a plain number; several, or none, become an array.
                if (tag.integers.size() == 1) {
                    w.writeNumber(tag.integers[0]);
                } else {
                    w.beginStrictArray(uint32_t(tag.integers.size()));
                    for (int32_t value : tag.integers)
                        w.writeNumber(value);
                }
            } else if (tag.type == 1) {
                w.writeString(tag.text);
            } else if ((tag.type == 13 || tag.type == 14) && zmf3) {
                // A run of images under one key (covers) is one array.
                size_t runEnd = i;
                while (runEnd < tags.size() && tags[runEnd].key == tag.key && tags[runEnd].type == tag.type)
                    ++runEnd;
                w.beginStrictArray(uint32_t(runEnd - i));
                for (size_t j = i; j < runEnd; ++j)
                    w.writeByteArray(tags[j].binary.data(), tags[j].binary.size());
                // The loop's own increment then moves to the first tag after the run. With images
                // at 3, 4 and 5, runEnd is 6, i becomes 5 and the next round starts at 6.
                i = runEnd - 1;
            } else {
                // The key has already been written, so some value must follow. Types not handled
                // above, and images when zmf3 is false, get 0.
                w.writeNumber(0);
            }
        }
        w.endObject();
    }
    if (!parser.chapters().empty()) {
        w.writeKey("chapters");
        w.beginStrictArray(uint32_t(parser.chapters().size()));
        for (const Mp4Chapter& chapter : parser.chapters()) {
            w.beginObject();
            // A movie timescale of 0 gives time 0 instead of a division by zero.
            w.writeNumberProperty(
                "time", parser.movieTimescale() ? double(chapter.start) / parser.movieTimescale() : 0);
            w.writeStringProperty("title", chapter.title);
            w.endObject();
        }
    }
    if (!parser.downloadEntries().empty()) {
        w.writeKey("progressivedownloadinfo");
        w.beginStrictArray(uint32_t(parser.downloadEntries().size()));
        for (const Mp4DownloadEntry& entry : parser.downloadEntries()) {
            w.beginObject();
            w.writeNumberProperty("rate", entry.rate);
            w.writeNumberProperty("initialdelay", entry.initialDelay);
            w.endObject();
        }
    }
    // Lists every track, usable or not, so that a place in this array matches the trackid that
    // buildTextData and buildImageData send.
    w.writeKey("trackinfo");
    w.beginStrictArray(uint32_t(tracks.size()));
    for (const Mp4Track& track : tracks) {
        w.beginObject();
        w.writeNumberProperty("length", double(track.duration));
        w.writeNumberProperty("timescale", track.timescale);
        if (track.language)
            w.writeStringProperty("language", languageCodeToText(track.language));
        w.writeKey("sampledescription");
        w.beginStrictArray(uint32_t(track.entries.size()));
        for (const Mp4SampleEntry& entry : track.entries) {
            w.beginObject();
            w.writeStringProperty("sampletype", fourccToText(entry.format));
            // The text layout fields are written only for usable text tracks; other tracks get
            // just the sample type in each entry.
            if (track.usable() && track.isText) {
                w.writeNumberProperty("displayflags", entry.displayFlags);
                w.writeNumberProperty("horizontaljustification", entry.horizontalJustification);
                w.writeNumberProperty("verticaljustification", entry.verticalJustification);
                w.writeNumberProperty("backgroundcolor", entry.backgroundColor);
                w.writeKey("defaulttextbox");
                w.beginObject();
                w.writeNumberProperty("top", entry.boxTop);
                w.writeNumberProperty("left", entry.boxLeft);
                w.writeNumberProperty("bottom", entry.boxBottom);
                w.writeNumberProperty("right", entry.boxRight);
                w.endObject();
                w.writeKey("defaultstyle");
                w.beginObject();
                w.writeNumberProperty("startchar", entry.styleStartChar);
                w.writeNumberProperty("endchar", entry.styleEndChar);
                w.writeNumberProperty("fontid", entry.styleFontId);
                w.writeNumberProperty("facestyleflags", entry.styleFaceFlags);
                w.writeNumberProperty("fontsize", entry.styleFontSize);
                w.writeNumberProperty("textcolor", entry.styleTextColor);
                w.endObject();
                if (!entry.fonts.empty()) {
                    w.writeKey("fonttable");
                    w.beginStrictArray(uint32_t(entry.fonts.size()));
                    for (const Mp4Font& font : entry.fonts) {
                        w.beginObject();
                        w.writeNumberProperty("fontid", font.id);
                        w.writeStringProperty("fontname", font.name);
                        w.endObject();
                    }
                }
            }
            w.endObject();
        }
        w.endObject();
    }
    if (zmf3) {
        // Collected first because the array's count has to be written before its strings. The
        // pointers refer to the parser's own tracks, which stay unchanged during the call.
        std::vector<const std::string*> spherical;
        for (const Mp4Track& track : tracks)
            if (track.isVideo && track.boxCounter == 6 && track.hasSphericalXml)
                spherical.push_back(&track.sphericalXml);
        if (!spherical.empty()) {
            w.writeKey("sphericalVideoInfo");
            w.beginStrictArray(uint32_t(spherical.size()));
            for (const std::string* xml : spherical)
                w.writeString(*xml);
        }
    }
    w.endObject();
    return w.take();
}

// Expects a 16-bit text length, the text, then a run of boxes that each add properties. A
// malformed sample returns an empty vector, so a half-written message does not get out.
std::vector<uint8_t> DataMessageWriter::buildTextData(
    const Mp4Parser& parser, uint32_t track, const uint8_t* sample, uint32_t size, bool zmf3)
{
    if (track >= parser.tracks().size())
        return {};
    // Times inside the boxes are divided by this; 1.0 stands in for a missing movie timescale and
    // leaves them as raw ticks.
    double timescale = parser.movieTimescale() ? double(parser.movieTimescale()) : 1.0;
    DataMessageWriter w(zmf3);
    w.begin("onTextData");
    w.beginList(0);
    w.writeNumberProperty("trackid", track);
    SampleCursor in { sample, size };
    uint32_t length = in.be(2);
    if (in.failed)
        return {};
    // A stated length beyond the sample is cut to the bytes that are left and does not fail the
    // message.
    w.writeStringProperty("text", in.text(std::min<uint64_t>(length, in.end - in.position)));
    while (in.position < in.end) {
        uint64_t start = in.position;
        uint64_t boxSize = in.be(4);
        uint32_t type = in.be(4);
        if (in.failed)
            return {};
        // A size of 1 means the real size follows the type as 64 bits, high half first.
        if (boxSize == 1) {
            uint64_t high = in.be(4);
            boxSize = (high << 32) | in.be(4);
        }
        // A zero size ends the box walk, and what was gathered so far is still returned as a
        // complete message.
        if (boxSize == 0)
            break;
        if (in.failed || boxSize < 8 || boxSize > in.end - start)
            return {};
        // Starts after the header and ends with the box, so a field that runs over the box's end
        // fails even if the sample goes on.
        SampleCursor box { sample, start + boxSize, in.position };
        switch (type) {
        case mp4Code("styl"): {
            uint32_t count = box.be(2);
            w.writeKey("style");
            // Each style takes 2 + 2 + 2 + 1 + 1 + 4 = 12 bytes. The count is checked against the
            // box before the array is opened, so a count of 65535 in a short box is refused
            // without writing thousands of entries.
            if (box.failed || uint64_t(count) * 12 > box.end - box.position)
                return {};
            w.beginStrictArray(count);
            for (uint32_t i = 0; i < count; ++i) {
                w.beginObject();
                w.writeNumberProperty("startchar", box.be(2));
                w.writeNumberProperty("endchar", box.be(2));
                w.writeNumberProperty("fontid", box.be(2));
                w.writeNumberProperty("facestyleflags", box.be(1));
                w.writeNumberProperty("fontsize", box.be(1));
                w.writeNumberProperty("textcolor", box.be(4));
                w.endObject();
            }
            break;
        }
        case mp4Code("hlit"):
        case mp4Code("blnk"): {
            // Separate declarators are evaluated left to right, so the two reads follow the order
            // of the fields in the box.
            uint32_t startChar = box.be(2), endChar = box.be(2);
            w.writeKey(type == mp4Code("hlit") ? "highlight" : "blink");
            w.beginObject();
            w.writeNumberProperty("startchar", startChar);
            w.writeNumberProperty("endchar", endChar);
            w.endObject();
            break;
        }
        case mp4Code("hclr"):
            w.writeNumberProperty("highlightcolor", box.be(4));
            break;
        case mp4Code("krok"): {
            // Converted to seconds: 1500 ticks at a timescale of 600 gives 2.5.
            double startTime = box.be(4) / timescale;
            uint32_t count = box.be(2);
            // Each highlight takes 4 + 2 + 2 = 8 bytes.
            if (box.failed || uint64_t(count) * 8 > box.end - box.position)
                return {};
            w.writeKey("karaoke");
            w.beginObject();
            w.writeNumberProperty("starttime", startTime);
            w.writeKey("highlight");
            w.beginStrictArray(count);
            for (uint32_t i = 0; i < count; ++i) {
                w.beginObject();
                w.writeNumberProperty("endtime", box.be(4) / timescale);
                w.writeNumberProperty("startchar", box.be(2));
                w.writeNumberProperty("endchar", box.be(2));
                w.endObject();
            }
            w.endObject();
            break;
        }
        case mp4Code("dlay"):
            w.writeNumberProperty("scrolldelay", box.be(4) / timescale);
            break;
        case mp4Code("href"): {
            uint32_t startChar = box.be(2), endChar = box.be(2);
            // The inner call reads the one-byte length, the outer one takes that many bytes; the
            // alternative text follows in the same form.
            std::string_view url = box.text(box.be(1));
            std::string_view alt = box.text(box.be(1));
            if (box.failed)
                return {};
            w.writeKey("hypertext");
            w.beginObject();
            w.writeNumberProperty("startchar", startChar);
            w.writeNumberProperty("endchar", endChar);
            w.writeStringProperty("url", url);
            w.writeStringProperty("alt", alt);
            w.endObject();
            break;
        }
        case mp4Code("tbox"): {
            uint32_t top = box.be(2), left = box.be(2), bottom = box.be(2), right = box.be(2);
            w.writeKey("textbox");
            w.beginObject();
            w.writeNumberProperty("top", top);
            w.writeNumberProperty("left", left);
            w.writeNumberProperty("bottom", bottom);
            w.writeNumberProperty("right", right);
            w.endObject();
            break;
        }
        case mp4Code("twrp"):
            w.writeNumberProperty("wrapflag", box.be(1));
            break;
        case mp4Code("drpo"): {
            // The offsets are signed, so 0xFFFE becomes -2 and not 65534.
            int16_t x = int16_t(box.be(2)), y = int16_t(box.be(2));
            w.writeNumberProperty("dropshadowoffsetx", x);
            w.writeNumberProperty("dropshadowoffsety", y);
            break;
        }
        case mp4Code("drpt"):
            w.writeNumberProperty("dropshadowalpha", box.be(2));
            break;
        default:
            break;
        }
        // Cases that write while they read may have put zeros in the buffer by now; returning
        // empty discards them with the rest.
        if (box.failed)
            return {};
        // Steps by the box's stated size and not by what the case consumed, which passes over
        // unknown boxes and unread trailing bytes. The size is at least 8 here, so the loop always
        // moves forward.
        in.position = start + boxSize;
    }
    w.endObject();
    return w.take();
}

std::vector<uint8_t> DataMessageWriter::buildImageData(
    const Mp4Parser& parser, uint32_t track, const uint8_t* sample, uint32_t size, bool zmf3)
{
    if (track >= parser.tracks().size())
        return {};
    DataMessageWriter w(zmf3);
    w.begin("onImageData");
    w.beginList(0);
    w.writeNumberProperty("trackid", track);
    // Byte arrays exist only in the ZMF3 form; without it the message carries the trackid alone.
    if (zmf3) {
        w.writeKey("data");
        w.writeByteArray(sample, size);
    }
    w.endObject();
    return w.take();
}
