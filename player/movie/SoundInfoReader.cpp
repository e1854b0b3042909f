// player/movie/SoundInfoReader.cpp
#include "player/movie/SoundInfoReader.h"

#include "player/movie/StreamReader.h"

namespace {
constexpr uint8_t kHasInPoint = 0x01;
constexpr uint8_t kHasOutPoint = 0x02;
constexpr uint8_t kHasLoops = 0x04;
constexpr uint8_t kHasEnvelope = 0x08;
} // namespace

bool readSoundInfo(StreamReader& r, SoundChannel* channel)
{
    SoundChannel ignored;
    SoundChannel& out = channel ? *channel : ignored;
    const uint8_t flags = r.readU8();
    out.syncFlags = uint8_t(flags >> 4);
    out.hasInPoint = (flags & kHasInPoint) != 0;
    out.hasOutPoint = (flags & kHasOutPoint) != 0;
    if (out.hasInPoint)
        out.inPoint = r.readU32();
    if (out.hasOutPoint)
        out.outPoint = r.readU32();
    if (flags & kHasLoops)
        out.loopCount = r.readU16();
    out.envelopeCount = 0;
    out.envelopeDeclared = 0;
    if (flags & kHasEnvelope) {
        const uint8_t count = r.readU8();
        out.envelopeDeclared = count;
        // Reads stop at the first shortage: the error flag is sticky and
        // every later read would only give 0.
        for (int i = 0; i < count && !r.error(); ++i) {
            SoundEnvelopePoint point;
            point.position44 = r.readU32();
            point.leftLevel = r.readU16();
            point.rightLevel = r.readU16();
            if (i < SoundChannel::kMostEnvelopePoints && !r.error())
                out.envelope[out.envelopeCount++] = point;
        }
    }
    return !r.error();
}

bool skipSoundInfo(StreamReader& r)
{
    return readSoundInfo(r, nullptr);
}
