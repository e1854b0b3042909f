// media/sound/Id3Reader.cpp
#include "media/sound/Id3Reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

void appendUtf8(std::string& out, uint32_t code)
{
    // Up to six bytes a code point, as the text may hold any 31-bit value.
    if (code < 0x80) {
        out += char(code);
        return;
    }
    // The length picks the lead byte's marker, and the loop below fills six bits per trailing byte
    // from the end. U+00E9 takes two bytes: 0x80 | 0x29 = A9, then 0xC0 | 3 = C3.
    int bytes = code < 0x800 ? 2 : code < 0x10000 ? 3 : code < 0x200000 ? 4 : code < 0x4000000 ? 5 : 6;
    static constexpr uint8_t kLead[] = { 0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC };
    char buffer[6];
    for (int i = bytes - 1; i > 0; --i) {
        buffer[i] = char(0x80 | (code & 0x3F));
        code >>= 6;
    }
    buffer[0] = char(kLead[bytes] | code);
    out.append(buffer, size_t(bytes));
}

// Inflates body into out, at most expected bytes; false when the stream is
// broken, ends short or would produce more.
bool inflateTo(const std::vector<uint8_t>& body, uint32_t expected, std::vector<uint8_t>& out)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(body.data());
    stream.avail_in = uInt(body.size());
    out.clear();
    // The buffer grows as inflation produces, never to a length the tag
    // merely claims.
    uint8_t chunk[16384];
    int status = Z_OK;
    bool ok = true;
    while (status == Z_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            ok = false;
            break;
        }
        const size_t produced = sizeof chunk - stream.avail_out;
        // Checked before the insert, so out never holds more than expected bytes however far the
        // stream would expand.
        if (out.size() + produced > expected) {
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + produced);
        if (produced == 0 && stream.avail_in == 0 && status == Z_OK) {
            ok = false;
            break;
        }
    }
    inflateEnd(&stream);
    // Output of the right length is not enough: the stream must also have reached its end marker,
    // where zlib verifies its checksum.
    return ok && status == Z_STREAM_END && out.size() == expected;
}

} // namespace

namespace id3text {

// Encoding 0 is ISO-8859-1, 3 is UTF-8 and is copied unconverted, and the others are read as
// 16-bit units. consumed includes the terminator, so a caller can go on to a second string: for
// "ab", 0, "c" in encoding 0 it is 3.
std::string decode(int encoding, const uint8_t* bytes, size_t length, size_t& consumed)
{
    std::string out;
    size_t at = 0;
    if (encoding == 0 || encoding == 3) {
        while (at < length && bytes[at])
            ++at;
        if (encoding == 3)
            out.assign(reinterpret_cast<const char*>(bytes), at);
        else
            for (size_t i = 0; i < at; ++i)
                appendUtf8(out, bytes[i]);
        consumed = std::min(length, at + 1);
        return out;
    }
    bool littleEndian = false;
    if (encoding == 1 && length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        littleEndian = true;
        at = 2;
    }
    // A high surrogate is held here until the next unit. D83D then DE00 gives 0x3D * 1024 + 0x200
    // + 0x10000 = U+1F600; a unit that is not a low surrogate is dropped along with the held one.
    uint32_t high = 0;
    for (; at + 1 < length; at += 2) {
        const uint32_t unit = littleEndian ? uint32_t(bytes[at] | bytes[at + 1] << 8)
                                           : uint32_t(bytes[at] << 8 | bytes[at + 1]);
        if (unit == 0) {
            at += 2;
            break;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate after another drops both.
            high = high ? 0 : unit;
            continue;
        }
        if (high) {
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                appendUtf8(out, (high - 0xD800) * 1024 + (unit - 0xDC00) + 0x10000);
            high = 0;
            continue;
        }
        appendUtf8(out, unit);
    }
    consumed = std::min(length, at);
    return out;
}

} // namespace id3text

void trimTrailingSpace(std::string& text)
{
    while (!text.empty()
        && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
}

Id3Reader::Id3Reader(const uint8_t* data, uint32_t length)
    : m_data(data)
    , m_length(data ? length : 0)
{
}

int32_t Id3Reader::tagSize(const uint8_t* data, uint32_t length)
{
    Id3Reader reader(data, length);
    return reader.parseHeader();
}

// Reads stop at the tag's end once the header has set it, otherwise at the data's end. With
// unsync, a zero after FF is stuffing and is passed over, so FF 00 E0 reads as FF E0. m_lastByte
// carries across calls, so a pair split between two reads is still recognised.
bool Id3Reader::readByte(uint8_t& out, bool unsync)
{
    const uint64_t end = m_tagEnd < 0 ? m_length : std::min<uint64_t>(m_length, uint64_t(m_tagEnd));
    if (m_position >= end)
        return false;
    uint8_t value = m_data[m_position++];
    if (unsync && m_lastByte == 0xFF && value == 0x00) {
        if (m_position >= end)
            return false;
        value = m_data[m_position++];
    }
    m_lastByte = value;
    out = value;
    return true;
}

bool Id3Reader::readBytes(uint32_t count, std::vector<uint8_t>& out, bool unsync)
{
    const uint64_t end = m_tagEnd < 0 ? m_length : std::min<uint64_t>(m_length, uint64_t(m_tagEnd));
    // Tested before the reserve, so a size claimed by the tag can't allocate more than the bytes
    // that remain.
    if (count > end - m_position)
        return false;
    out.clear();
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t byte;
        if (!readByte(byte, unsync))
            return false;
        out.push_back(byte);
    }
    return true;
}

bool Id3Reader::skip(uint32_t count)
{
    uint8_t ignored;
    for (uint32_t i = 0; i < count; ++i)
        if (!readByte(ignored, false))
            return false;
    return true;
}

bool Id3Reader::readNumber(int bytes, bool syncSafe, uint32_t& out)
{
    out = 0;
    for (int i = 0; i < bytes; ++i) {
        uint8_t byte;
        if (!readByte(byte, false))
            return false;
        out = syncSafe ? (out << 7) | (byte & 0x7F) : (out << 8) | byte;
    }
    return true;
}

// Answers -1 when there is no tag this reader accepts, 0 when the tag runs past the data held,
// else the whole tag's size with its 10-byte header. The size has 7 bits per byte: 00 00 02 01 is
// 2 * 128 + 1 = 257, so 267 is returned. Its 28 bits keep the sum within int32_t.
int32_t Id3Reader::parseHeader()
{
    if (m_length < uint32_t(kHeaderBytes) || std::memcmp(m_data, "ID3", 3) != 0)
        return -1;
    const int major = m_data[3];
    if (major < 2 || major > 4)
        return -1;
    const uint8_t flags = m_data[5];
    if (flags & ~uint8_t(0x80 | 0x40 | 0x10))
        return -1;
    uint32_t size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (m_data[i] & 0x7F);
    m_version = major;
    m_unsync = (flags & 0x80) != 0;
    m_tagEnd = int64_t(size) + kHeaderBytes;
    if (m_length < m_tagEnd)
        return 0;
    m_position = uint32_t(kHeaderBytes);
    // A broken extended header moves the position to the tag's end: nextFrame then finds nothing,
    // but the size is still returned, so what follows the tag can be located.
    if (flags & 0x40) {
        uint32_t extended = 0;
        if (major == 4) {
            // The size counts itself.
            if (!readNumber(4, true, extended) || !skip(extended >= 4 ? extended - 4 : 0))
                m_position = uint32_t(m_tagEnd);
        } else if (major == 3) {
            if (!readNumber(4, false, extended) || !skip(extended))
                m_position = uint32_t(m_tagEnd);
        }
    }
    return int32_t(m_tagEnd);
}

// Needs a successful parseHeader first. Each call goes on from where the last stopped and passes
// over frames it can't or need not read; false ends the walk. id may already be overwritten when
// false is returned, so use it only after true.
bool Id3Reader::nextFrame(std::string& id, std::string& text)
{
    if (m_tagEnd < 0 || m_version < 3)
        return false;
    for (;;) {
        if (m_position + 10 > uint64_t(m_tagEnd) || m_position + 10 > m_length)
            return false;
        char frameId[5] = {};
        for (int i = 0; i < 4; ++i) {
            uint8_t byte;
            if (!readByte(byte, m_unsync))
                return false;
            frameId[i] = char(byte);
        }
        // A zero where an id should start is the padding that fills out the tag, so no frames
        // follow.
        if (frameId[0] == 0)
            return false;
        uint32_t size = 0;
        // Version 4 stores frame sizes with 7 bits per byte, version 3 as plain 32 bits: 00 00 01
        // 00 is 128 in the first and 256 in the second.
        if (!readNumber(4, m_version == 4, size))
            return false;
        uint8_t status = 0;
        uint8_t format = 0;
        if (!readByte(status, false) || !readByte(format, false))
            return false;
        if (size > uint64_t(m_tagEnd) - m_position)
            return false;
        bool readable = true;
        bool unsync = m_unsync;
        bool compressed = false;
        uint32_t decodedLength = 0;
        uint32_t bodySize = size;
        // Bytes the flags put in front of the body, counted in its size.
        auto take = [&](uint32_t n) {
            if (bodySize < n || !skip(n))
                return false;
            bodySize -= n;
            return true;
        };
        if (m_version == 4) {
            // The extra fields come in a fixed order, the group byte, the encryption byte, then
            // the decoded length, so these tests can't be reordered. Encrypted frames are still
            // measured so that they can be skipped.
            if ((format & 0x40) && !take(1))
                return false;
            if (format & 0x04) {
                if (!take(1))
                    return false;
                readable = false;
            }
            // An unknown flag may mean a body laid out differently, so the frame is skipped
            // instead of being read as text.
            if ((status & ~0x70) || (format & ~0x4F))
                readable = false;
            unsync = m_unsync || (format & 0x02);
            compressed = (format & 0x08) != 0;
            if (format & 0x01) {
                if (bodySize < 4 || !readNumber(4, true, decodedLength))
                    return false;
                bodySize -= 4;
            }
        } else {
            // Version 3 uses other bits and another order: decoded length, encryption byte, group
            // byte.
            if ((status & ~0xE0) || (format & ~0xE0))
                readable = false;
            compressed = (format & 0x80) != 0;
            if (compressed) {
                if (bodySize < 4 || !readNumber(4, false, decodedLength))
                    return false;
                bodySize -= 4;
            }
            if (format & 0x40) {
                if (!take(1))
                    return false;
                readable = false;
            }
            if ((format & 0x20) && !take(1))
                return false;
        }
        const bool wanted = frameId[0] == 'T' || frameId[0] == 'W' || std::strcmp(frameId, "COMM") == 0;
        if (!readable || !wanted) {
            // Skips bodySize, not size, because the fields in front of the body have already been
            // read; using size would land inside the next frame.
            if (!skip(bodySize))
                return false;
            continue;
        }
        if (bodySize > kLargestBody)
            return false;
        std::vector<uint8_t> body;
        if (!readBytes(bodySize, body, unsync))
            return false;
        if (compressed) {
            std::vector<uint8_t> inflated;
            if (!inflateTo(body, decodedLength, inflated))
                return false;
            body.swap(inflated);
        }
        id = frameId;
        text.clear();
        if (body.empty())
            return true;
        const int encoding = body[0];
        // The body is already consumed, so the loop resumes at the next frame's header.
        if (encoding >= 4)
            continue;
        size_t at = 1;
        const bool comment = id == "COMM";
        // A comment has a three-letter language after its encoding byte, so its text starts at 4.
        // The minimum keeps a shorter body from making the length below wrap around.
        if (comment)
            at = std::min(body.size(), size_t(4));
        const bool userDefined = id.size() == 4 && id.compare(1, 3, "XXX") == 0;
        size_t used = 0;
        text = id3text::decode(encoding, body.data() + at, body.size() - at, used);
        // These frames hold a description before the value, and the second decode replaces it. For
        // a COMM body of 0, "eng", "hi", 0, "yo", the first decode uses 3 bytes from 4, and the
        // value "yo" is read from 7.
        if (comment || userDefined) {
            at += used;
            // The user-defined URL frame's value is always ISO-8859-1.
            const int valueEncoding = id == "WXXX" ? 0 : encoding;
            text = id3text::decode(valueEncoding, body.data() + at, body.size() - at, used);
        }
        return true;
    }
}
