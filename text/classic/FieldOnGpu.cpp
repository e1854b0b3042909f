// text/classic/FieldOnGpu.cpp
#include "text/classic/FieldOnGpu.h"

#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/shapes/draw/GPUNodeDrawing.h"
#include "text/classic/EDevice.h"
#include "text/classic/FieldDrawing.h"
#include "text/classic/FieldTexture.h"
#include "text/classic/RichEdit.h"
#include "text/classic/SSaffronRenderer.h"
#include "text/classic/TextRenderSettings.h"

#include <algorithm>

bool forceOntoGlyphRenderer(RichEdit* field, GPURenderer2D* renderer)
{
    SObject* node = field ? field->node() : nullptr;
    if (!node || !renderer || renderer->isDrawingMask() || !field->embedFonts())
        return false;
    field->updateDeviceMatrix();
    if (usesAdvancedAntiAliasing(node, false)) {
        field->updateSaffron();
        return field->saffronActive && field->saffron;
    }
    TextRenderSettings* record = getTextRenderSettings(node);
    if (!record)
        return false;
    record->forceAdvanced = true;
    field->updateSaffron();
    if (field->saffronActive && field->saffron)
        return true;
    if (TextRenderSettings* now = node->textRenderSettings())
        now->forceAdvanced = false;
    if (field->saffron)
        field->saffron->forceAdvanced = false;
    field->updateSaffron();
    return false;
}

bool drawFieldOnGpu(SObject* node, GPURenderer2D* renderer, const TransformState& state)
{
    DisplayList* list = node ? node->displayList() : nullptr;
    CorePlayer* player = list ? list->player() : nullptr;
    RichEdit* field = fieldOfNode(node, player);
    EDevice* device = field ? field->device() : nullptr;
    // The compositor that draws through the walk's own renderer.
    IGPUCompositing* face = list ? list->getGPUCompositing() : nullptr;
    if (!device || !face || face->getState() != renderer)
        return drawFieldThroughTexture(node, renderer, state);
    // Device fonts through the device's own GPU text; embedded fonts
    // through the glyph renderer. Into a mask's stencil either goes as its
    // glyphs' outlines, background and border (all of which the raster
    // fills as one mask). Either way, or a texture of the software drawing.
    const bool masking = renderer->isDrawingMask();
    const bool deviceText = !field->embedFonts() && device->drawsDeviceTextOnGpu();
    const bool outlines = masking && (field->embedFonts() || deviceText);
    if (!deviceText && !outlines && !forceOntoGlyphRenderer(field, renderer))
        return drawFieldThroughTexture(node, renderer, state);
    TextRunCanvas canvas;
    canvas.node = node;
    canvas.player = player;
    canvas.fieldMatrix = state.matrix;
    canvas.colourTransform = state.colorTransform.flags ? &state.colorTransform : nullptr;
    canvas.rasterScale = std::max(renderer->getAntialiasFactor(), 1);
    canvas.floatMatrices = state.matrix.isFloat();
    canvas.gpu = face;
    // The canvas lives for this draw only.
    const uint64_t before = device->gpuDraws();
    const auto draw = [&] {
        device->setCanvas(&canvas);
        field->drawField(nullptr, nullptr, nullptr, nullptr);
        device->setCanvas(nullptr);
    };
    if (!masking || field->embedFonts()) {
        draw();
        // A mask's field that gave nothing (no glyph, border or
        // background) has no shape.
        return !masking || device->gpuDraws() != before;
    }
    // A device-font field's glyphs come as the device's outlines.
    const bool glyphs = drawOutlinePaths(renderer, state, [&](const DeviceTextCanvas::Paths& paths) {
        canvas.paths = &paths;
        draw();
    });
    return glyphs || device->gpuDraws() != before;
}
