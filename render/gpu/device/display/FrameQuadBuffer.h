// render/gpu/device/display/FrameQuadBuffer.h
//
// FrameQuadBuffer: a double-buffered RGBA frame with up to four source
// and destination quads, for producers that deliver whole frames as
// rectangles (camera-style producers). The producer writes into the back
// record (getWriteBuffer) and commits its quads, which makes that record
// current; the player thread draws the current record.
//
// Invariants:
//  1. The current record is the one last committed; writes go to the
//     other one, so a frame being drawn is never written.
//  2. Each record's texture is made from its pixels when it needs one and
//     specified again only when a commit changed the pixels.
//  3. Every operation on the records holds the buffer's recursive mutex.
#pragma once

#include "platform/ios/gl/GLEntryPoints.h"
#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <memory>
#include <mutex>

class BlitProgramSet;

class FrameQuadBuffer {
public:
    static constexpr int32_t kMaxQuads = 4;
    // A side beyond this is refused before anything is allocated.
    static constexpr int32_t kMaxSide = 16384;

    struct Record {
        GLuint texture = 0;
        bool needsTexture = true;
        bool changed = true;
        int32_t width = 0;
        int32_t height = 0;
        int32_t rowBytes = 0;
        // Bytes allocated: a smaller frame reuses a larger buffer.
        int64_t capacity = 0;
        std::unique_ptr<uint8_t[]> pixels;
    };

    FrameQuadBuffer() = default;
    ~FrameQuadBuffer();
    FrameQuadBuffer(const FrameQuadBuffer&) = delete;
    FrameQuadBuffer& operator=(const FrameQuadBuffer&) = delete;

    void setFrameSize(int32_t width, int32_t height);
    // The back record's pixel at (rect.xmin, rect.ymin) and its row bytes.
    // False for a frame size out of range, a failed allocation or a corner
    // outside the frame.
    bool getWriteBuffer(const SRECT& rect, uint8_t** pixels, int32_t* rowBytes);
    // Makes the back record current with count quads. More than four, or
    // a negative count, is refused whole and changes nothing.
    bool commitQuads(const SRECT* sources, const SRECT* destinations, int32_t count);
    void clear();
    // Draws the current record's quads, moved by origin's corner.
    void draw(const SRECT& origin, BlitProgramSet& programs, const float projection[4]);
    // The context is current: deletes both textures; the next draw makes
    // them again from the pixels.
    void releaseTextures();

    int32_t quadCount() const { return m_quadCount; }
    int32_t currentIndex() const { return m_current; }
    const Record& record(int32_t index) const { return m_records[index]; }

private:
    std::recursive_mutex m_mutex;
    Record m_records[2];
    int32_t m_quadCount = 0;
    int32_t m_current = 0;
    int32_t m_frameWidth = 0;
    int32_t m_frameHeight = 0;
    SRECT m_sources[kMaxQuads] {};
    SRECT m_destinations[kMaxQuads] {};
};
