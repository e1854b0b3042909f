// render/bitmap/bitmapdata/DrawNatives.cpp: draw and drawWithQuality,
// which render a BitmapData or a display object into the receiver.
#include "gen/platform/BitmapData.h"
#include "gen/platform/Matrix.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/RectangleConversion.h"
#include "player/display/DisplayList.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataDraw.h"
#include "render/bitmap/bitmapdata/BitmapDataErrors.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/bitmapdata/BitmapDataSpan.h"
#include "render/bitmap/bitmapdata/DrawAccess.h"
#include "render/bitmap/bitmapdata/NativeArguments.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>

namespace tvmplus {

namespace {

// Quality strings and what they set.
struct DrawQuality {
    const char* name;
    int32_t rasterScale;
    bool best;
    bool linear;
};
constexpr DrawQuality kQualities[] = {
    { "low", 1, false, false },
    { "medium", 2, false, false },
    { "high", 4, false, false },
    { "best", 4, true, false },
    { "8x8", 8, false, false },
    { "16x16", 16, false, false },
    { "8x8linear", 8, false, true },
    { "16x16linear", 16, false, true },
};

// Blend-mode strings by their index.
constexpr const char* kBlendModes[] = { "opaque", "normal", "layer", "multiply", "screen", "lighten",
    "darken", "difference", "add", "subtract", "invert", "alpha", "erase", "overlay", "hardlight", "shader" };

// The smoothing bit "best" adds.
constexpr uint32_t kBestSmoothing = 4;
// The compatibility flag of content whose drawn BitmapData sources may make
// half-size levels while they are drawn.
constexpr uint32_t kDrawnBitmapLevels = 0x10;

MATRIX toDrawingMatrix(ScriptObject* matrix, CorePlayer* player)
{
    platformlib::MatrixSlotsAccess<> s(matrix);
    MATRIX m;
    m.setIdentity(player);
    auto twips = [](double pixels) { return saturateDoubleToInt32(std::trunc(pixels * 20)); };
    m.set(twips(s.tx()), twips(s.ty()), s.a(), s.b(), s.c(), s.d());
    return m;
}

} // namespace

void BitmapDataObject::draw(ScriptObject* source, ScriptObject* matrix, ScriptObject* colorTransform,
    String* blendMode, ScriptObject* clipRect, bool smoothing)
{
    drawSource(source, matrix, colorTransform, blendMode, clipRect, smoothing, nullptr, false);
}

void BitmapDataObject::drawWithQuality(ScriptObject* source, ScriptObject* matrix,
    ScriptObject* colorTransform, String* blendMode, ScriptObject* clipRect, bool smoothing, String* quality)
{
    drawSource(source, matrix, colorTransform, blendMode, clipRect, smoothing, quality, true);
}

void BitmapDataObject::drawSource(ScriptObject* source, ScriptObject* matrix, ScriptObject* colorTransform,
    String* blendMode, ScriptObject* clipRect, bool smoothing, String* quality, bool withQuality)
{
    PlayerToplevel* toplevel = playerToplevel();
    // 2. The receiver must have pixels.
    BitmapDataCore* receiver = requireCore(true);
    CorePlayer* player = receiver->player();
    // 3. Tell a bitmap source from a display object.
    BitmapDataCore* sourceCore = nullptr;
    SObject* node = nullptr;
    if (auto* data = dynamic_cast<BitmapDataObject*>(source)) {
        if (data->isDisposed())
            toplevel->throwArgumentError(kIncorrectTypeError, core()->internStringLatin1("0"),
                core()->internStringLatin1("BitmapData"));
        // A library bitmap is drawn as it is: the source needs no pixels
        // of its own.
        sourceCore = data->requireCore(false);
    } else if (auto* display = dynamic_cast<DisplayObjectObject*>(source)) {
        node = display->node();
    } else {
        toplevel->throwArgumentError(kIncorrectTypeError, core()->internStringLatin1("0"),
            core()->internStringLatin1("IBitmapDrawable"));
    }
    // 4. Start from the identity matrix and read the quality setting.
    BitmapDrawState state;
    state.matrix.setIdentity(player);
    DisplayList* main = player ? player->mainDisplayList() : nullptr;
    int32_t rasterScale = sourceCore ? DisplayList::getRasterScale(main, player) : -1;
    uint32_t smoothingFlags = smoothing ? 1 : 0;
    bool best = false, linear = false;
    if (quality) {
        String* interned = core()->internString(quality);
        const DrawQuality* found = nullptr;
        for (const DrawQuality& q : kQualities)
            if (interned == core()->internStringLatin1(q.name))
                found = &q;
        if (!found)
            toplevel->throwArgumentError(kInvalidParameterError);
        rasterScale = found->rasterScale;
        best = found->best;
        linear = found->linear;
        if (best)
            smoothingFlags |= kBestSmoothing;
    }
    // 5. Apply the optional matrix, colour transform and blend mode.
    if (matrix)
        state.matrix = toDrawingMatrix(matrix, player);
    if (colorTransform)
        state.colorTransform = toColorTransform(colorTransform);
    if (blendMode) {
        String* interned = core()->internString(blendMode);
        int32_t index = -1;
        for (int32_t i = 0; i < int32_t(std::size(kBlendModes)); ++i)
            if (interned == core()->internStringLatin1(kBlendModes[i]))
                index = i;
        if (index < 0)
            toplevel->throwArgumentError(kNotAcceptedValueError, core()->internStringLatin1("blendMode"));
        // "normal" records no blend.
        state.blendMode = index == 1 ? 0 : index;
    }
    // 6. Clip to the given rectangle, else to the whole receiver.
    const SRECT clip = clipRect ? rectangleToIntegerRect(clipRect)
                                : SRECT { 0, receiver->getWidth(), 0, receiver->getHeight() };
    // 7. Draw the bitmap, or the display object after its access check.
    BitmapDataSpan span(player, ".rend.bitmapdata.draw", telemetryId(), BitmapDataSpan::Marks::kCleared);
    if (!clip.isEmpty())
        span.setRect(clip.xmin, clip.xmax, clip.ymin, clip.ymax);
    if (sourceCore) {
        drawBitmapData(receiver, sourceCore, state, clip, smoothingFlags != 0, rasterScale,
            (core()->currentCompatibilityFlags() & kDrawnBitmapLevels) != 0);
        return;
    }
    if (!node)
        return;
    DrawAccessError violation;
    if (drawDisplayObject(receiver, toplevel->currentSecurityContext(), node, state, clip, &violation,
            rasterScale, best, linear)
        == kDrawSandboxViolation) {
        const char* caller = violation.requester ? violation.requester->getUrl() : "";
        toplevel->throwSandboxViolation(violation.code,
            withQuality ? "BitmapData.drawWithQuality" : "BitmapData.draw", caller,
            violation.url ? violation.url : "");
    }
}

} // namespace tvmplus
