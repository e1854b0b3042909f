// render/bitmap/core/FrameSource.h
//
// FrameSource: the face the renderers see of a video frame source (the
// video subsystem's counted object that holds the pixels of a format-6
// core: a video or camera frame the rasteriser reads pixel by pixel, or a
// run at a time). The video subsystem implements it; a core retains at
// most one.
//
// The scratch rows are the rasteriser's: one slot per painting thread (0
// the calling thread, band i at i + 1), so bands never share a row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

struct VideoFrameSize {
    int32_t width = 0;
    int32_t height = 0;
};

class FrameSource {
public:
    static constexpr int32_t kScratchSlots = 16;
    static constexpr uint32_t kNoRowKey = 0xFFFFFFFFu;

    virtual void retain() = 0;
    virtual void release() = 0;
    // The premultiplied 0xAARRGGBB word at (x, y) of the current frame,
    // which the caller has clamped to the frame.
    virtual uint32_t readPixel32(int32_t x, int32_t y) = 0;
    // The same pixel as a 5-5-5 word.
    virtual uint16_t readPixel16(int32_t x, int32_t y);
    // count pixels of row y >> 16 from column x >> 16 (16.16 positions the
    // caller keeps inside the frame); false, with nothing written, when no
    // frame is available. By default pixel by pixel through readPixel.
    virtual bool readRun32(int32_t x, int32_t y, int32_t count, uint32_t* out);
    virtual bool readRun16(int32_t x, int32_t y, int32_t count, uint16_t* out);
    // Describes the current frame for player and the display node; false
    // when there is none.
    virtual bool describeFrame(void* player, void* node, VideoFrameSize* out) = 0;
    // The frame is being written (a decoder holds it): a fill draws
    // nothing of it this paint.
    virtual bool frameInUse() { return false; }

    // A scratch row of at least bytes for slot, its contents undefined
    // when it grows; null for a slot out of range or memory refused.
    uint8_t* rowCache(int32_t slot, size_t bytes);
    // True when slot's row must be fetched again: it holds another key, or
    // fewer than count pixels, or key is 0xFFFFFFFF (nothing to cache);
    // the key and count are then stored as what the row will hold.
    bool rowCacheStale(int32_t slot, uint32_t key, int32_t count);

protected:
    ~FrameSource() = default;

private:
    struct Scratch {
        std::unique_ptr<uint8_t[]> row;
        size_t bytes = 0;
        uint32_t key = kNoRowKey;
        int32_t count = -1;
    };
    std::array<Scratch, kScratchSlots> m_scratch;
};
