// player/input/StageVideoHooks.h
//
// What the view's stage video asks of the display side, which sits above
// this target: how many hardware planes a display context offers, the
// attachment of a plane at an index, the context's own plane, a software
// plane for the view, and the placement of a plane on the screen. The GL
// device's display target registers the functions at start-up; until
// then a context offers no plane, nothing is attached, the view makes no
// software plane and no context gives a decoder.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <memory>

class CorePlayer;
class DisplayContext;
class IVideoPlane;
class MediaDecoder;
class SBitmapCore;
class View;
struct StageVideoEntry;

namespace tvmplus {
class ScriptObject;
} // namespace tvmplus

// Where a plane goes: the viewport in view pixels and in stage pixels
// (rounded), pan and zoom, and its index in depth order.
struct StageVideoPlacement {
    SRECT pixelRect;
    SRECT stageViewport;
    float pan[2];
    float zoom[2];
    int32_t index;
};

// One decoded picture handed to a plane: its planes (luma, the two chroma
// planes, alpha or null) with their strides, the rows to take, and its
// colour space (0 to 3) and range.
struct StageVideoPicture {
    const uint8_t* planes[4] = {};
    int32_t lumaStride = 0;
    int32_t chromaStride = 0;
    int32_t alphaStride = 0;
    int32_t rows = 0;
};

struct StageVideoHooks {
    int32_t (*planeCount)(DisplayContext* context) = nullptr;
    // plane null detaches index.
    bool (*attachPlane)(DisplayContext* context, IVideoPlane* plane, int32_t index) = nullptr;
    // The context's hardware plane, owned by the caller; null for none.
    IVideoPlane* (*hardwarePlane)(DisplayContext* context) = nullptr;
    // A software plane for view, owned by the caller; softwareSetting is
    // the platform's stage-video-in-software setting.
    IVideoPlane* (*softwarePlane)(View* view, bool softwareSetting) = nullptr;
    // Hands the plane its placement and updates its geometry.
    void (*placePlane)(IVideoPlane* plane, const StageVideoPlacement& placement) = nullptr;
    // The context's hardware decoder of codec; null for none (the view
    // then asks its client).
    MediaDecoder* (*createDecoder)(DisplayContext* context, int32_t codec, bool preferHardware) = nullptr;
    // A frame source's own plane: its frame buffers made width x height
    // (false when the plane takes no frames), its colour conversion, the
    // next buffer filled with a picture and shown (false when the plane
    // refuses it), and the plane given up.
    bool (*sizePlane)(IVideoPlane* plane, int32_t width, int32_t height) = nullptr;
    void (*setPlaneColour)(IVideoPlane* plane, int32_t space, bool fullRange) = nullptr;
    bool (*presentPicture)(IVideoPlane* plane, const StageVideoPicture& picture) = nullptr;
    void (*destroyPlane)(IVideoPlane* plane) = nullptr;
    // The picture a plane drawn in software shows now, for the stage to
    // draw under its content; null when it shows none.
    SBitmapCore* (*shownBitmap)(IVideoPlane* plane) = nullptr;
};

void setStageVideoHooks(const StageVideoHooks& hooks);
const StageVideoHooks& stageVideoHooks();

// What the view's stage video asks of the script side, which also sits
// above this target: the script StageVideo of a new entry. The StageVideo
// class registers it with the platform library; until then, and in a
// player without a script core, entries have no script object.
struct StageVideoScriptHooks {
    // The StageVideo of entry on player's stage, made natively; null when
    // the player has no script core or no stage.
    tvmplus::ScriptObject* (*create)(CorePlayer* player, const std::shared_ptr<StageVideoEntry>& entry)
        = nullptr;
    // Lays out the picture of the stream the StageVideo shows, clipped to
    // clip when given; the display list calls it on each drawn frame.
    void (*layoutVideo)(tvmplus::ScriptObject* stageVideo, const SRECT* clip) = nullptr;
    // The StageVideo's "renderState" event (status 0 unavailable, 1
    // software, 2 accelerated; a colour-space index; codecInfo null when
    // the content may not see it).
    void (*renderState)(
        tvmplus::ScriptObject* stageVideo, int32_t status, int32_t colourSpace, const char* codecInfo)
        = nullptr;
};

void setStageVideoScriptHooks(const StageVideoScriptHooks& hooks);
const StageVideoScriptHooks& stageVideoScriptHooks();
