// render/gpu/device/display/SoftwareVideoPlane.h
//
// SoftwareVideoPlane: the stage-video plane of a view whose display
// context offers no hardware plane. Decoded frames are converted into
// 32-bit bitmaps (SoftwareVideoSurface), which the display list draws as
// the plane's rectangle. Frames arrive either through the plane's ring of
// surfaces or through its frame sink (whole RGBA frames with up to four
// source and target regions).
//
// Invariants:
//  1. Every surface operation holds the plane's recursive mutex: decoders
//     write from their own threads while the player thread takes bitmaps.
//  2. A bitmap handed out for drawing stays alive until the next one is
//     handed out, even when its surface was resized meanwhile: the plane
//     then owns it and releases it at the next hand-out.
//  3. Conversion bands touch disjoint rows, and the caller waits for all
//     of them before it returns.
#pragma once

#include "render/bitmap/core/SBitmapCore.h"
#include "render/gpu/device/display/StagePlane.h"
#include "render/gpu/device/display/VideoFrameSink.h"

#include <cstdint>
#include <memory>
#include <mutex>

class BackgroundThreadManager;
class SoftwareVideoPlane;

// The conversion matrices of the row converter.
enum class VideoMatrix : int32_t { kBT601 = 0, kBT709 = 1, kSMPTE240M = 2 };

// What the video side's row converter needs of one frame.
struct SoftwareVideoConversion {
    VideoFramePlanes planes;
    int32_t lumaStride = 0;
    int32_t chromaStride = 0;
    int32_t alphaStride = 0;
    VideoMatrix matrix = VideoMatrix::kBT601;
    bool fullRange = false;
};

// Converts rows [firstRow, endRow) into dest (row firstRow at dest,
// rowBytes apart) as 32-bit pixels. The video side registers it; without
// one no row is written.
using SoftwareVideoRowConverter = void (*)(const SoftwareVideoConversion& conversion, uint8_t* dest,
    int32_t rowBytes, int32_t evenWidth, int32_t firstRow, int32_t endRow);
void registerSoftwareVideoRowConverter(SoftwareVideoRowConverter converter);
// The registered converter, or null.
SoftwareVideoRowConverter softwareVideoRowConverter();

// The matrix for the plane's blue-difference coefficient c (for video
// range first scaled by 224 / 255): BT.709 near 1.8556, SMPTE 240M near
// 1.826, else BT.601.
VideoMatrix chooseVideoMatrix(float coefficient, bool fullRange);

// How rows of a frame are shared out: rows / (workers + 1) for each of
// workers threads from the top; the caller converts the rest. Frames of
// fewer than 64 rows are not shared.
struct VideoRowBands {
    int32_t workers = 0;
    int32_t bandRows = 0;
};
VideoRowBands planVideoRowBands(int32_t rows, int32_t idleThreads);

class SoftwareVideoSurface final : public PlaneBuffer {
public:
    static constexpr int32_t kLeastSharedRows = 64;
    static constexpr int32_t kMostWorkers = 15;
    // A side beyond this is refused before anything is allocated.
    static constexpr int32_t kMaxSide = 16384;

    explicit SoftwareVideoSurface(SoftwareVideoPlane* plane);
    ~SoftwareVideoSurface() override;

    int32_t width() const override { return m_width; }
    int32_t height() const override { return m_height; }
    bool resizeInPlace(int32_t width, int32_t height) override
    {
        setSize(width, height);
        return true;
    }

    void setSize(int32_t width, int32_t height);
    // Rows first .. first + count - 1 of a decoded frame; threads may be null.
    void convertRows(
        const SoftwareVideoConversion& frame, int32_t first, int32_t count, BackgroundThreadManager* threads);
    // The address of rect's top-left pixel and the row stride; null when
    // the surface has no pixels or the corner is outside it.
    uint8_t* lockForWrite(const SRECT& rect, int32_t* stride);
    void finishFrame();
    void markNotReady();
    void markReady(int64_t presentation);
    // A whole frame of 4-byte pixels, or of 3-byte pixels into the low
    // three bytes of each pixel.
    bool copyRows(const uint8_t* source, int32_t stride, bool threeBytePixels);
    // The bitmap, told of changed pixels since the last take.
    SBitmapCore* takeBitmap();

    SBitmapCore* bitmap() const { return m_bitmap.get(); }
    bool ready() const { return m_ready; }
    bool finished() const { return m_finished; }
    bool changed() const { return m_changed; }
    int64_t presentation() const { return m_presentation; }
    VideoMatrix lastMatrix() const { return m_matrix; }

private:
    friend class SoftwareVideoPlane;

    SoftwareVideoPlane* m_plane;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_ready = false;
    bool m_finished = false;
    bool m_changed = false;
    int64_t m_presentation = 0;
    VideoMatrix m_matrix = VideoMatrix::kBT601;
    std::unique_ptr<SBitmapCore> m_bitmap;
    // The bitmap's bytes reported to the memory manager.
    size_t m_reportedBytes = 0;

    void reportBitmap();
    void forgetReport();
};

class SoftwareVideoPlane final : public BufferedStagePlane {
public:
    static constexpr int32_t kMaxRegions = 4;
    static constexpr int32_t kSinkSurfaces = 4;

    SoftwareVideoPlane(View* view, bool softwareSetting);
    ~SoftwareVideoPlane() override;

    // --- The plane -----------------------------------------------------------------------
    uint32_t computeStageRect(SRECT&, SRECT&, bool) override { return 0; }
    void applyGeometry() override { }
    bool setColourSpace(int32_t space, bool fullRange) override;
    // Only surfaces of this plane: marks the plane showing and follows a
    // new frame size.
    bool presentBuffer(PlaneBuffer* buffer) override;
    PlaneBuffer* createBuffer(int32_t index, int32_t width, int32_t height) override;
    void destroyBuffer(int32_t index) override;
    // Releases the bitmap handed out last when it was left to the plane,
    // then hands out the shown surface's bitmap.
    SBitmapCore* currentBitmap();

    // --- The frame sink ------------------------------------------------------------------
    void setFrameSize(int32_t width, int32_t height);
    uint8_t* getWriteBuffer(const SRECT& rect, int32_t* stride);
    // At most four regions; more, or a negative count, is refused whole.
    bool setRegions(int32_t count, const SRECT* sources, const SRECT* targets);
    int32_t getRegions(SRECT* sources, SRECT* targets) const;
    void resetSink();
    SBitmapCore* takeSinkBitmap();

    // The blue-difference coefficient of the colour space set last.
    float colourCoefficient() const { return m_coefficient; }
    bool fullRange() const { return m_fullRange; }
    bool showing() const { return m_showing; }
    bool softwareSetting() const { return m_softwareSetting; }
    std::recursive_mutex& mutex() const { return m_mutex; }

private:
    friend class SoftwareVideoSurface;

    struct HandedOut {
        SBitmapCore* bitmap = nullptr;
        // Set when the surface gave the bitmap up while it was shown.
        std::unique_ptr<SBitmapCore> orphan;
    };
    // Whether bitmap is the one handed out last (ring or sink).
    bool isHandedOut(const SBitmapCore* bitmap) const;
    void adoptHandedOut(std::unique_ptr<SBitmapCore> bitmap);
    static SBitmapCore* handOut(HandedOut& slot, SBitmapCore* next);

    mutable std::recursive_mutex m_mutex;
    bool m_softwareSetting;
    bool m_showing = false;
    float m_coefficient = 1.772f;
    bool m_fullRange = false;
    HandedOut m_ringOut;
    HandedOut m_sinkOut;
    std::unique_ptr<SoftwareVideoSurface> m_sink[kSinkSurfaces];
    int32_t m_sinkIndex = 0;
    int32_t m_sinkWidth = 0;
    int32_t m_sinkHeight = 0;
    int32_t m_regionCount = 0;
    SRECT m_sources[kMaxRegions] {};
    SRECT m_targets[kMaxRegions] {};
};
