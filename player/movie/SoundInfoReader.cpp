// player/movie/SoundInfoReader.cpp
#include "player/movie/SoundInfoReader.h"

#include "player/movie/StreamReader.h"

namespace {
constexpr uint8_t kHasInPoint = 0x01;
constexpr uint8_t kHasOutPoint = 0x02;
constexpr uint8_t kHasLoops = 0x04;
constexpr uint8_t kHasEnvelope = 0x08;
} // namespace

bool readSoundInfo(StreamReader& r, CSoundChannel* channel)
{
    CSoundChannel ignored;
    CSoundChannel& out = channel ? *channel : ignored;
    const uint8_t flags = r.readU8();
    out.syncFlags = uint8_t(flags >> 4);
    // Points past 2^31 - 1 read as negative; the mixer takes them as 0.
    if (flags & kHasInPoint)
        out.inPoint = int32_t(r.readU32());
    if (flags & kHasOutPoint)
        out.outPoint = int32_t(r.readU32());
    if (flags & kHasLoops)
        out.loops = r.readU16();
    out.envelope.pointCount = 0;
    if (flags & kHasEnvelope) {
        const uint8_t count = r.readU8();
        // Reads stop at the first shortage: the error flag is sticky and
        // every later read would only give 0.
        for (int i = 0; i < count && !r.error(); ++i) {
            SoundEnvelopePoint point;
            point.position44 = r.readU32();
            point.leftLevel = r.readU16();
            point.rightLevel = r.readU16();
            if (i < SoundEnvelope::kMostPoints && !r.error())
                out.envelope.points[out.envelope.pointCount++] = point;
        }
    }
    return !r.error();
}

bool skipSoundInfo(StreamReader& r)
{
    return readSoundInfo(r, nullptr);
}
