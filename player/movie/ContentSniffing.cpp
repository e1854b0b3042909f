// player/movie/ContentSniffing.cpp
#include "player/movie/ContentSniffing.h"

#include "media/sound/Mp3FrameHeader.h"

#include <cctype>
#include <cstring>
#include <string>

namespace content {

namespace {

// Decides what a downloaded buffer holds from its leading bytes, and whether response headers
// forbid using it. classifyBuffer runs the fixed-prefix tests first, most of them through
// startsWith, and turns to the MP3 frame search only when those fail and a sound was asked for. No
// state is kept between calls, so a caller can ask again as more bytes arrive. Null buffers and
// null headers are accepted and match nothing.
bool startsWith(const uint8_t* bytes, int64_t length, const char* prefix, int64_t need)
{
    const int64_t n = int64_t(std::strlen(prefix));
    // The length tests come before memcmp, so a short buffer is never read past its end.
    return bytes && length >= need && length >= n && std::memcmp(bytes, prefix, size_t(n)) == 0;
}

std::string lowered(const char* text)
{
    std::string out = text;
    // The cast matters: tolower is undefined for negative values, which a plain char above 0x7F
    // can have.
    for (char& c : out)
        c = char(std::tolower(uint8_t(c)));
    return out;
}

} // namespace

bool isImageKind(int32_t kind)
{
    // Compares whole values although the kinds are single bits, so a combination of kinds is not
    // an image.
    return kind == kJpeg || kind == kPng || kind == kGif || kind == kJpegXr || kind == kTexture;
}

int32_t contentMovieType(int32_t kind)
{
    switch (kind) {
    case kEventMp3:
        return 0;
    case kJpeg:
        return 1;
    case kPng:
        return 2;
    case kGif:
        return 3;
    case kJpegXr:
        return 4;
    case kTexture:
        return 5;
    // kStreamedMp3 lands here too; of the two sound kinds only kEventMp3 has a type.
    default:
        return -1;
    }
}

bool isQMVSignature(const uint8_t* bytes, int64_t length)
{
    return bytes && length >= 3 && (bytes[0] == 'V' || bytes[0] == 'C' || bytes[0] == 'Z') && bytes[1] == 'M'
        && bytes[2] == 'Q';
}

bool isJpegSignature(const uint8_t* bytes, int64_t length)
{
    return bytes && length > 1 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

bool isPngSignature(const uint8_t* bytes, int64_t length)
{
    return startsWith(bytes, length, "\x89PNG\r\n\x1A\n", 8);
}

bool isGifSignature(const uint8_t* bytes, int64_t length)
{
    return startsWith(bytes, length, "GIF87a", 6) || startsWith(bytes, length, "GIF89a", 6);
}

bool isJpegXrSignature(const uint8_t* bytes, int64_t length)
{
    return startsWith(bytes, length, "II\xBC\x01", 4);
}

bool isTextureSignature(const uint8_t* bytes, int64_t length)
{
    return startsWith(bytes, length, "KTF", 3);
}

int32_t classifyBuffer(
    const uint8_t* bytes, int64_t length, int loaderVersion, bool soundLoad, bool streaming)
{
    if (isJpegSignature(bytes, length))
        return kJpeg;
    // Below version 8 a PNG is not recognised, while a JPEG still is. A PNG cut to 4 bytes gives
    // kNone, and kPng once all 8 signature bytes are there.
    if (loaderVersion >= 8) {
        if (isPngSignature(bytes, length))
            return kPng;
        if (isGifSignature(bytes, length))
            return kGif;
        if (isJpegXrSignature(bytes, length))
            return kJpegXr;
        if (isTextureSignature(bytes, length))
            return kTexture;
    }
    if (soundLoad && findMp3Start(bytes, length) >= 0)
        return streaming ? kStreamedMp3 : kEventMp3;
    return kNone;
}

int64_t findMp3Start(const uint8_t* bytes, int64_t length)
{
    // The length test must stay ahead of memcmp, which reads four bytes.
    if (!bytes || length <= 3 || std::memcmp(bytes, "RIFF", 4) == 0)
        return -1;
    for (int64_t offset = 0; length - offset >= 5; ++offset) {
        Mp3FrameHeader header;
        // A rejected candidate moves the search on by one byte, not by a frame, since 0xFF may
        // also occur in other data.
        if (bytes[offset] != 0xFF || !parseMp3FrameHeader(bytes + offset, &header))
            continue;
        const int64_t end = offset + header.lengthBytes();
        if (end == length)
            return offset;
        Mp3FrameHeader next;
        // One header can match by chance, so a second must follow it. A 417-byte frame at offset 0
        // is accepted with exactly 417 bytes, or from 421 bytes on if the next four parse as a
        // header.
        if (end + 4 <= length && parseMp3FrameHeader(bytes + end, &next))
            return offset;
    }
    return -1;
}

bool isAttachment(const char* contentDisposition)
{
    // A substring match on the lowered value, so parameters such as a file name after the word do
    // not matter.
    return contentDisposition && lowered(contentDisposition).find("attachment") != std::string::npos;
}

bool isNoSniffRefusal(const char* contentTypeOptions, const char* contentType)
{
    if (!contentTypeOptions || !contentType
        || lowered(contentTypeOptions).find("nosniff") == std::string::npos)
        return false;
    static constexpr const char kMovieType[] = "application/x-pelmora-vexa";
    // Compares without the terminating NUL, so a content type followed by parameters still passes.
    // A missing content type was already answered with false above.
    return std::strncmp(contentType, kMovieType, sizeof kMovieType - 1) != 0;
}

} // namespace content
