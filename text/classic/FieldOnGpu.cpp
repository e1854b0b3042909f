// text/classic/FieldOnGpu.cpp
#include "text/classic/FieldOnGpu.h"

#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/gpu/renderer/GPURenderer2D.h"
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
    // through the glyph renderer. Either way, or a texture of the software
    // drawing.
    const bool deviceText
        = !field->embedFonts() && device->drawsDeviceTextOnGpu() && !renderer->isDrawingMask();
    if (!deviceText && !forceOntoGlyphRenderer(field, renderer))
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
    device->setCanvas(&canvas);
    field->drawField(nullptr, nullptr, nullptr, nullptr);
    device->setCanvas(nullptr);
    return true;
}
