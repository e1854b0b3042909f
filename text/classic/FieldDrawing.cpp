// text/classic/FieldDrawing.cpp
#include "text/classic/FieldDrawing.h"

#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayList.h"
#include "player/display/EditTextEdges.h"
#include "player/display/NodeState.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/TextSnapshot.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/FontCharacter.h"
#include "player/movie/ScriptPlayer.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/text/EmbeddedFont.h"
#include "text/classic/ECharFormat.h"
#include "text/classic/EDevice.h"
#include "text/classic/EFont.h"
#include "text/classic/EditTextCharacter.h"
#include "text/classic/FieldNodeHooks.h"
#include "text/classic/FieldOnGpu.h"
#include "text/classic/PlayerVariableBindings.h"
#include "text/classic/RichEdit.h"
#include "text/classic/StaticTextGlyphs.h"
#include "text/classic/TextFieldHooks.h"
#include "text/classic/TextRenderSettings.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

namespace {

constexpr uint16_t kDefineFont2 = 48;
constexpr uint16_t kDefineFont3 = 75;
// A field's text keeps 2 pixels from its bounds.
constexpr int32_t kInsetTwips = 40;

ScriptPlayer* movieOf(RichEdit* field)
{
    if (ScriptPlayer* movie = field->movie())
        return movie;
    SObject* node = field->node();
    return node && node->character() ? node->character()->movie : nullptr;
}

// Movies load movies through their Loaders, registering each with its
// loader; registration refuses cycles, and the walk stops at this depth
// in case a list is ever wrong.
constexpr int kMaxLoadedDepth = 64;

// The first embedded font of face and style among movie and the movies
// registered below it, depth first, those in skipped left out.
CharacterDefinition* findInLoadedMovies(ScriptPlayer* movie, const char* face, uint32_t style,
    const std::span<ScriptPlayer* const> skipped, int depth)
{
    if (!movie || depth >= kMaxLoadedDepth)
        return nullptr;
    if (std::find(skipped.begin(), skipped.end(), movie) == skipped.end())
        if (CharacterDefinition* found = ScriptPlayer::findFont(movie, face, style, false, true);
            embeddedFontOf(found))
            return found->resolved();
    for (ScriptPlayer* child : movie->childMovies())
        if (CharacterDefinition* found = findInLoadedMovies(child, face, style, skipped, depth + 1))
            return found;
    return nullptr;
}

} // namespace

void takeDefinitionFont(RichEdit& field, ScriptPlayer* movie)
{
    if (!movie)
        return;
    CharacterDefinition* font = nullptr;
    if (field.definitionFontId()) {
        font = movie->findCharacter(field.definitionFontId());
    } else if (!field.definitionFontClass().empty() && movie->isTX3()) {
        // A class names the font bound to it in the movie's script domain.
        CorePlayer* player = field.player();
        CorePlayer::VMBinding* binding = player ? player->vmBinding() : nullptr;
        font = binding ? binding->findCharacterForClass(movie, field.definitionFontClass().c_str()) : nullptr;
    }
    font = font ? font->resolved() : nullptr;
    if (!font || font->kind != CharacterDefinition::kFont || !font->font)
        return;
    const FontCharacterData& data = *font->font;
    std::string name;
    if (data.font4 && data.font4Name)
        name = data.font4Name;
    else if (data.nameRecord)
        name.assign(reinterpret_cast<const char*>(data.nameRecord + 1), data.nameRecord[0]);
    else
        return;
    // Names are NUL-padded in some files.
    name.resize(std::strlen(name.c_str()));
    const int version = field.movieVersion();
    ECharFormat& format = field.currentCharFormat;
    format.setFace(name.c_str(), version);
    format.flags &= ~(ECharFormat::kBold | ECharFormat::kItalic);
    // An HTML field's tags give bold and italic.
    if (!(field.flags & RichEdit::kHtml)) {
        if (data.flags & FontCharacterData::kBold)
            format.flags |= ECharFormat::kBold;
        if (data.flags & FontCharacterData::kItalic)
            format.flags |= ECharFormat::kItalic;
    }
    field.savedCharFormat = format;
    // Text the field was made with has formats of the default, made before
    // the face was known: they show the definition's font too.
    bool renamed = false;
    for (ECharFormat& shown : field.charFormats) {
        if (!shown.font || shown.font->faceFor(version).length() != 0)
            continue;
        shown.setFace(name.c_str(), version);
        shown.flags = (shown.flags & ~(ECharFormat::kBold | ECharFormat::kItalic))
            | (format.flags & (ECharFormat::kBold | ECharFormat::kItalic));
        renamed = true;
    }
    if (renamed) {
        field.invalidateMetrics();
        field.relayoutFrom(0, 0);
    }
}

namespace {

// A clipping layer's edges all fill one mask colour, as a shape's do: the
// clip bracket takes the node's first colour as the clip and draws only a
// mask. The field's own colours (text, background, selection) go; the mask
// covers the union of what they painted.
void fillFieldAsMask(SObject* node, ScanlineRasterizer* raster)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks || !node->edges)
        return;
    RColor* mask = hooks->newColor(raster, nullptr);
    hooks->setMask(mask);
    REdge* rebuilt = unionMaskEdges(node->edges, mask, nullptr);
    hooks->freeEdges(node->edges);
    hooks->freeColors(node->colors);
    node->edges = rebuilt;
    node->colors = mask;
}

void buildFieldEdges(SObject* node, CorePlayer* player, const TransformState& state, bool clipMode)
{
    RichEdit* field = fieldOfNode(node, player);
    EDevice* device = field ? field->device() : nullptr;
    if (!device)
        return;
    TextRunCanvas canvas;
    canvas.node = node;
    canvas.player = player;
    RenderTarget* target = node->renderTarget();
    canvas.raster = target && target->pixelSurface() ? target->raster() : nullptr;
    canvas.fieldMatrix = state.matrix;
    canvas.colourTransform = state.colorTransform.flags ? &state.colorTransform : nullptr;
    DisplayList* list = node->displayList();
    canvas.rasterScale = list && list->rootTarget() ? list->rootTarget()->rasterScale() : 4;
    canvas.floatMatrices = state.matrix.isFloat();
    // Outlines stay inside the field's bounds less its 2-pixel inset.
    SRECT inner = field->bounds;
    SRECT clip;
    clip.setEmpty();
    if (!inner.isEmpty()) {
        inner.xmin = int32_t(std::min<int64_t>(int64_t(inner.xmin) + kInsetTwips, INT32_MAX));
        inner.ymin = int32_t(std::min<int64_t>(int64_t(inner.ymin) + kInsetTwips, INT32_MAX));
        inner.xmax = int32_t(std::max<int64_t>(int64_t(inner.xmax) - kInsetTwips, INT32_MIN + 1));
        inner.ymax = int32_t(std::max<int64_t>(int64_t(inner.ymax) - kInsetTwips, INT32_MIN + 1));
        MATRIX matrix = state.matrix;
        if (inner.xmin < inner.xmax && inner.ymin < inner.ymax)
            matrix.transformRect(inner, &clip);
    }
    canvas.clip = &clip;
    // The canvas lives for this draw only.
    device->setCanvas(&canvas);
    field->drawField(nullptr, nullptr, nullptr, nullptr);
    device->setCanvas(nullptr);
    if (clipMode || node->clipDepth() != 0)
        fillFieldAsMask(node, canvas.raster);
}

// A field's layout units are the pixels of the raster it is painted with
// when its device matrix, in the raster's units, is the matrix the paint
// places it under: so on the stage and in a cached surface of an
// ancestor, not in a drawing of the stage into a bitmap under a matrix of
// its own, which takes the field's outlines.
bool layoutIsRasterPixels(RichEdit* field, const MATRIX& placed, int32_t scale)
{
    const SRECT& box = field->bounds;
    if (box.isEmpty())
        return false;
    const SPOINT corners[2] = { { box.xmin, box.ymin }, { box.xmax, box.ymax } };
    for (const SPOINT& corner : corners) {
        SPOINT device;
        SPOINT raster;
        field->textToDevice.transformPoint(corner, &device);
        placed.transformPoint(corner, &raster);
        if (std::abs(int64_t(device.x) * scale - raster.x) > scale
            || std::abs(int64_t(device.y) * scale - raster.y) > scale)
            return false;
    }
    return true;
}

// The paint-time painter of device-font fields whose device draws into
// surfaces: the field draws itself through its own surface, and the
// rectangle over it is the node's shape. Embedded-font fields, and fields
// painted where their layout is not the raster's pixels, build edges.
bool paintFieldThroughSurface(
    SObject* node, ScanlineRasterizer* raster, const TransformState& state, REdge** edges, RColor** fills)
{
    RichEdit* field = fieldOfNode(node, nodePlayer(node));
    EDevice* device = field ? field->device() : nullptr;
    if (!device || field->embedFonts() || !device->drawsIntoSurfaces() || !raster || !raster->surface()
        || node->clipDepth() != 0)
        return false;
    field->updateDeviceMatrix();
    if (field->textToDevice.isPositiveScaleOnly()
        && !layoutIsRasterPixels(field, state.matrix, std::max(raster->scale(), 1)))
        return false;
    RichEdit::SurfaceRenderState paint;
    paint.raster = raster;
    paint.colorTransform = state.colorTransform;
    if (field->drawFieldToSurface(paint, node)) {
        *edges = field->surfaceEdges;
        *fills = field->surfaceFill;
    }
    return true;
}

// The advanced renderer draws a field only where its glyph bitmaps come
// out as they would on the stage: not under a filter (which redraws the
// subtree through a surface of its own), not inside a mask or clipping
// layer (whose coverage is taken from outlines, as for static text), and
// only through a matrix of non-zero scales without skew.
bool fieldAllowsAdvancedText(RichEdit* field)
{
    SObject* node = field->node();
    if (!node || !usesAdvancedAntiAliasing(node, false))
        return false;
    for (const SObject* at = node; at; at = at->parent()) {
        const RenderTarget* own = at->ownTarget();
        if (own && (own->requestedReasons & RenderTarget::kHasFilters))
            return false;
        if (at->hasFlag(SObject::kMask) || at->clipDepth() != 0)
            return false;
    }
    int32_t scale[2] = { 0, 0 };
    int32_t angle = 0;
    int32_t skew = 0;
    field->textToDevice.decompose(scale, &angle, &skew, node->getContentVersion());
    return scale[0] != 0 && scale[1] != 0 && skew == 0;
}

// The sub-pixel shift of the raster the field's node draws with: its own
// surface's while it draws through one, else its render target's; a node
// the calc pass has not linked yet would get a target of the player's main
// list, whose scale it takes.
int fieldRasterShift(RichEdit* field)
{
    SObject* node = field ? field->node() : nullptr;
    const RenderTarget* target = node ? node->effectiveTarget() : nullptr;
    if (!target && field && field->player() && field->player()->mainDisplayList())
        target = field->player()->mainDisplayList()->rootTarget();
    const int32_t scale = target ? std::clamp(target->rasterScale(), 1, 16) : 1;
    return std::countr_zero(uint32_t(scale));
}

// The rows a field can show, in the units its lines are mapped to: those
// of the first surface of its own the field's node or an ancestor draws
// into, else for a device-font field those of its list's raster surface.
// An embedded-font field outside any such surface has none (it may be
// drawn anywhere on the stage), and so has a field under a 3D node, whose
// surface is projected. A field keeps its edges until its node changes,
// so the window is always a surface's whole extent, never the rows a
// frame repaints: a line left out would be missing when the rest of the
// surface is painted later. The list's switch turns the device-font
// window off.
bool fieldVerticalWindow(RichEdit* field, double* top, double* bottom)
{
    SObject* node = field ? field->node() : nullptr;
    DisplayList* list = node ? node->displayList() : nullptr;
    if (!list)
        return false;
    const bool embedded = field->embedFonts();
    if (!embedded && list->fieldWindowOff)
        return false;
    const CachedSurfaceHooks* cached = CachedSurfaceHooks::installed();
    for (const SObject* at = node; at; at = at->parent()) {
        if (at->transform3D())
            return false;
        MATRIX unused;
        if (!cached || !cached->surfaceMatrix || !cached->surfaceMatrix(at, &unused))
            continue;
        int32_t rowsTop = 0;
        int32_t rowsBottom = 0;
        if (!cached->surfaceRows || !cached->surfaceRows(at, &rowsTop, &rowsBottom))
            return false;
        // Embedded fonts are laid out in the surface's raster units, device
        // fonts in its pixels.
        const double scale = embedded ? 1.0 : double(std::max(at->ownTarget()->rasterScale(), 1));
        *top = double(rowsTop) / scale;
        *bottom = double(rowsBottom) / scale;
        return true;
    }
    if (embedded || !list->rootTarget() || node->effectiveTarget() != list->rootTarget())
        return false;
    const PixelSurface* surface = list->rootTarget()->pixelSurface();
    if (!surface || surface->height() <= 0)
        return false;
    *top = 0;
    *bottom = double(surface->height());
    return true;
}

// What a text snapshot reads of a field that was static text.
bool wasStaticFieldText(SObject* node, CorePlayer* player, std::u16string* text)
{
    RichEdit* field = fieldOfNode(node, player);
    if (!field || !(field->flags & RichEdit::kWasStatic))
        return false;
    *text = field->getText(0, field->textLength, u'\r');
    return true;
}

} // namespace

void installEditTextHooks()
{
    if (!SObjectAuxiliaryData::deleteEditText)
        SObjectAuxiliaryData::deleteEditText = [](RichEdit* field) { delete field; };
    SObjectAuxiliaryData::editTextSelection = [](const RichEdit* field, int32_t* anchor, int32_t* caret) {
        *anchor = int32_t(field->selectionBegin);
        *caret = int32_t(field->selectionEnd);
    };
    SObjectAuxiliaryData::setEditTextSelection
        = [](RichEdit* field, int32_t begin, int32_t end) { field->setSelection(begin, end, true); };
    SObjectAuxiliaryData::editTextVariableName = [](const RichEdit* field) { return field->variableName; };
    SObjectAuxiliaryData::updateEditTextPlacement = [](RichEdit* field) { field->updatePlacement(); };
}

void installFieldDrawing()
{
    installEditTextHooks();
    // Placed fields are made, and bind their variables, before the first
    // field is drawn.
    installFieldNodeHooks();
    installPlayerVariableBindings();
    EDevice::setEmbeddedFontLookup(&embeddedFontFor);
    setEditTextEdgeBuilder(&buildFieldEdges);
    setEditTextGPUDrawer(&drawFieldOnGpu);
    setEditTextPainter(&paintFieldThroughSurface);
    setEditTextCacheRelease([](SObject* node) {
        if (RichEdit* field = node->editText())
            field->freeRenderCache();
    });
    installStaticTextGlyphs();
    TextSnapshotRecord::setWasStaticTextReader(&wasStaticFieldText);
    // The advanced renderer draws the same fonts, through their glyph
    // renderer's view, for nodes whose settings ask for it.
    EDevice::setGlyphFontLookup([](RichEdit* field, const ECharFormat& format) {
        return glyphFontOf(fontCharacterFor(field, format));
    });
    TextFieldHooks hooks = textFieldHooks();
    if (!hooks.nodeAllowsAdvancedText)
        hooks.nodeAllowsAdvancedText = &fieldAllowsAdvancedText;
    if (!hooks.rasterSupersampleShift)
        hooks.rasterSupersampleShift = &fieldRasterShift;
    if (!hooks.verticalWindow)
        hooks.verticalWindow = &fieldVerticalWindow;
    setTextFieldHooks(hooks);
}

const EmbeddedFont* embeddedFontOf(CharacterDefinition* font)
{
    font = font ? font->resolved() : nullptr;
    if (!font || font->kind != CharacterDefinition::kFont || !font->font || font->font->font4)
        return nullptr;
    if (font->tagCode != kDefineFont2 && font->tagCode != kDefineFont3)
        return nullptr;
    FontCharacterData& data = *font->font;
    // Without layout a font has no advances to lay text out with.
    if (!(data.flags & FontCharacterData::kHasLayout))
        return nullptr;
    if (!data.embedded) {
        auto view = std::make_shared<EmbeddedFont>();
        view->tagCode = font->tagCode;
        view->flags = data.flags;
        view->glyphCount = data.glyphCount;
        const bool hasData
            = font->data && font->length != CharacterDefinition::kLengthUnset && font->length > 0;
        view->data = hasData ? font->data : nullptr;
        view->length = hasData ? font->length : 0;
        view->buffer = font->movie ? font->movie->reader().buffer() : nullptr;
        view->character = font;
        view->kerning = data.kerning;
        data.embedded = std::move(view);
    }
    return data.embedded.get();
}

CharacterDefinition* fontCharacterFor(RichEdit* field, const ECharFormat& format)
{
    if (!field || !format.font)
        return nullptr;
    ScriptPlayer* movie = movieOf(field);
    if (!movie)
        return nullptr;
    const char* face = format.font->faceFor(field->movieVersion()).c_str();
    if (!face || !*face)
        return nullptr;
    // The movie's exports (aliases followed) name fonts first.
    if (CharacterDefinition* exported = movie->lookupExport(face); embeddedFontOf(exported))
        return exported->resolved();
    // Then by face and style: the field's movie, the movie that loaded it,
    // the root movie.
    const uint32_t style = format.flags & (ECharFormat::kBold | ECharFormat::kItalic);
    CorePlayer* player = field->player();
    ScriptPlayer* const searched[] = { movie, movie->parentMovie(), player ? player->rootMovie() : nullptr };
    for (size_t i = 0; i < std::size(searched); ++i) {
        ScriptPlayer* at = searched[i];
        if (!at || std::find(searched, searched + i, at) != searched + i)
            continue;
        CharacterDefinition* found = ScriptPlayer::findFont(at, face, style, false, true);
        if (embeddedFontOf(found))
            return found->resolved();
    }
    // Then every other movie the player holds: the levels from the root on
    // and the movies each one loaded. A movie of version 8 or below does not
    // search its loaded movies itself, so a field finds a font a sibling
    // movie brought only here.
    for (ScriptPlayer* level = player ? player->rootMovie() : nullptr; level; level = level->nextLevel())
        if (CharacterDefinition* found = findInLoadedMovies(level, face, style, searched, 0))
            return found;
    // The device keeps no embedded fonts of its own to fall back on: a
    // face no movie defines is drawn with the device's fonts.
    return nullptr;
}

const EmbeddedFont* embeddedFontFor(RichEdit* field, const ECharFormat& format)
{
    return embeddedFontOf(fontCharacterFor(field, format));
}

RichEdit* fieldOfNode(SObject* node, CorePlayer* player)
{
    if (!node)
        return nullptr;
    if (RichEdit* existing = node->editText())
        return existing;
    CharacterDefinition* character = node->character();
    if (!character || character->kind != CharacterDefinition::kEditText || !character->data
        || character->length == CharacterDefinition::kLengthUnset || character->length < 0)
        return nullptr;
    EditTextCharacter definition;
    definition.id = character->id;
    // The node's bounds hold any size given before the field was made.
    definition.bounds = node->bounds.isEmpty() ? character->bounds : node->bounds;
    definition.data = character->data;
    definition.length = character->length;
    definition.movie = character->movie;
    auto* field = new RichEdit(player, node, definition);
    node->setEditText(field);
    takeDefinitionFont(*field, definition.movie);
    field->updateFromVariable();
    return field;
}
