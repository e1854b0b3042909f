// render/gpu/device/display/StagePlane.h
//
// StagePlane: a rectangle of the screen filled by something other than the
// display list (a Stage3D context, a stage video, a display context's GL
// surface). It keeps the content size and crop insets, the plane's
// viewport on the stage, zoom and pan, the colour conversion of video
// content and the depth, and derives the on-screen and source rectangles
// in updatePlaneGeometry; applyGeometry runs only when they changed.
//
// BufferedStagePlane adds a ring of up to 24 frame buffers for planes
// that receive frames asynchronously.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/gpu/device/display/TextureProvider.h"

#include <cstdint>

class View;

// The stage's face of every plane; the display context and the view hold
// planes through it.
class IVideoPlane {
public:
    virtual ~IVideoPlane() = default;
};

class StagePlane : public IVideoPlane {
public:
    // Flags computeStageRect answers.
    static constexpr uint32_t kKeepWindowRect = 1;
    static constexpr uint32_t kClipToWindow = 2;
    static constexpr uint32_t kFlipInWindow = 4;
    static constexpr uint32_t kNoStageScaling = 16;
    static constexpr int32_t kColourSpaceCount = 8;

    struct Insets {
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
    };
    // Result of a geometry computation.
    struct Geometry {
        SRECT stage;
        SRECT source;
        int32_t visible = 0;
    };

    explicit StagePlane(View* view);
    ~StagePlane() override;

    virtual int32_t getContentWidth() { return m_contentWidth; }
    virtual int32_t getContentHeight() { return m_contentHeight; }
    virtual void setCropInsets(const Insets& insets) { m_insets = insets; }
    virtual void setCropInsets(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        m_insets = { left, top, right, bottom };
    }
    virtual Insets getCropInsets() { return m_insets; }
    // space 0-3 or -1; fullRange when the luma offset is 0.
    virtual bool getColourSpace(int32_t& space, bool& fullRange);
    virtual bool setColourSpace(int32_t space, bool fullRange);
    virtual bool setPair(int32_t a, int32_t b);
    virtual View* getView() { return m_view; }
    // The plane's stage and screen rectangles and the flags above.
    virtual uint32_t computeStageRect(SRECT& stage, SRECT& screen, bool sized) = 0;
    // The rectangles changed.
    virtual void applyGeometry() = 0;
    // Index 0..7 gives the codes 0, 16, 1, 17, 2, 18, 3, 19 (16 + space
    // is the full-range form); other indices false, code untouched.
    virtual bool getSupportedColourSpace(uint32_t index, int32_t& code);

    // What the display context draws the plane from.
    virtual FrameConverter* frameConverter() { return nullptr; }
    virtual TextureProvider* textureProvider() { return nullptr; }
    virtual bool isDisposed() { return false; }

    void setVideoColour(const float* matrix, int32_t colourSpaceCode, float lumaOffset);
    void setZoomPan(double zoomX, double zoomY, double panX, double panY);
    void setStageViewport(const SRECT& rect) { m_stageViewport = rect; }
    void setSourceRect(const SRECT& rect) { m_source = rect; }
    void setDepth(int32_t depth) { m_depth = depth; }
    void setContentSize(int32_t width, int32_t height)
    {
        m_contentWidth = width;
        m_contentHeight = height;
    }
    void updatePlaneGeometry(bool force, bool sized);
    // The geometry for the current members, without storing it.
    Geometry computeGeometry(bool sized);
    // Step 3 of the geometry: s from stage coordinates into the letterbox
    // viewport of window.
    static void mapIntoLetterbox(
        SRECT& s, const SRECT& window, int64_t stageWidth, int64_t stageHeight, uint32_t flags, bool sized);

    const SRECT& screenRect() const { return m_screen; }
    const SRECT& sourceRect() const { return m_source; }
    const SRECT& windowRect() const { return m_window; }
    int32_t lastResult() const { return m_lastResult; }
    int32_t depth() const { return m_depth; }
    int32_t colourSpace() const { return m_colourSpace; }
    float lumaOffset() const { return m_lumaOffset; }
    const float* colourMatrix() const { return m_colourMatrix; }
    bool hasFrame() const { return m_hasFrame; }
    bool needsDrawing = false;

protected:
    // The window rectangle and offset the view client reports.
    virtual void windowFromClient(SRECT& window, SPOINT& offset);
    void setHasFrame() { m_hasFrame = true; }

    int32_t m_pair[2] = {};
    int32_t m_contentWidth = 0;
    int32_t m_contentHeight = 0;
    int32_t m_count = 1;
    Insets m_insets;
    int32_t m_lastResult = 0;
    SRECT m_source { 0, 0, 0, 0 };
    SRECT m_unused { 0, 0, 0, 0 };
    SRECT m_screen { 0, 0, 0, 0 };
    float m_colourMatrix[9] = {};
    int32_t m_colourSpace = -1;
    float m_lumaOffset = 0;
    SRECT m_stageViewport { 0, 0, 0, 0 };
    SRECT m_window { 0, 0, 0, 0 };
    float m_zoomX = 1.0f;
    float m_zoomY = 1.0f;
    float m_panX = 0;
    float m_panY = 0;
    bool m_hasFrame = false;
    int32_t m_depth = 0;
    int32_t m_lastUpdatedDepth = -1;
    bool m_ownerFlag = false;
    View* m_view;
};

// A frame buffer of a buffered plane; the plane's subclass makes them.
class PlaneBuffer {
public:
    virtual ~PlaneBuffer() = default;
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    // Resizes in place; false when the buffer must be made anew.
    virtual bool resizeInPlace(int32_t /*width*/, int32_t /*height*/) { return false; }
};

class BufferedStagePlane : public StagePlane {
public:
    static constexpr int32_t kMaxBuffers = 24;

    explicit BufferedStagePlane(View* view)
        : StagePlane(view)
    {
    }
    // Destroys every buffer through the subclass's destroyBuffer: the
    // subclass's destructor calls destroyAllBuffers first.

    virtual bool presentBuffer(PlaneBuffer* buffer);
    // -1: the buffer after the current one.
    virtual PlaneBuffer* getBuffer(int32_t index);
    // Null when all 24 are held.
    virtual PlaneBuffer* acquireBuffer(int32_t width, int32_t height);
    virtual PlaneBuffer* createBuffer(int32_t index, int32_t width, int32_t height) = 0;
    virtual void destroyBuffer(int32_t index) = 0;
    virtual PlaneBuffer* recycleBuffer(int32_t index, int32_t width, int32_t height);
    virtual void releaseBuffer(PlaneBuffer* buffer);
    virtual void dropUnusedBuffers();
    virtual bool resizeBuffers(int32_t width, int32_t height);

    int32_t bufferCount() const { return m_bufferCount; }
    int32_t currentIndex() const { return m_currentIndex; }
    PlaneBuffer* bufferAt(int32_t index) const { return m_buffers[index]; }
    bool inUse(int32_t index) const { return m_inUse[index]; }

protected:
    // The subclass's destroyBuffer must leave the slot's pointer to the
    // caller, which clears it.
    void destroyAllBuffers();
    void setBufferAt(int32_t index, PlaneBuffer* buffer) { m_buffers[index] = buffer; }

private:
    int32_t m_bufferCount = 2;
    int32_t m_currentIndex = -1;
    PlaneBuffer* m_buffers[kMaxBuffers] = {};
    bool m_inUse[kMaxBuffers] = {};
};
