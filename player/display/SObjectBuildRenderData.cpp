// player/display/SObjectBuildRenderData.cpp: a node's software render data
// by character type, built on first need and kept until the node changes.
#include "player/core/CorePlayer.h"
#include "player/display/BitmapNodeEdges.h"
#include "player/display/CharacterRecordSource.h"
#include "player/display/DisplayList.h"
#include "player/display/EditTextEdges.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/ShapeParser.h"
#include "player/display/StrokeSink.h"
#include "player/display/StrokerHook.h"
#include "player/display/VectorDrawing.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"

#include <atomic>

namespace {

std::atomic<CharacterRecordSource> g_recordSource { nullptr };
std::atomic<EditTextEdgeBuilder> g_editTextBuilder { nullptr };
std::atomic<EditTextGPUDrawer> g_editTextGPUDrawer { nullptr };

// A node scaled to nothing along one axis covers no pixel.
bool zeroSize(const MATRIX& m)
{
    if (m.form == MATRIX::kFloat)
        return (m.fa() == 0 && m.fb() == 0) || (m.fc() == 0 && m.fd() == 0);
    return (m.a == 0 && m.b == 0) || (m.c == 0 && m.d == 0);
}

} // namespace

void setCharacterRecordSource(CharacterRecordSource source)
{
    g_recordSource.store(source);
}

CharacterRecordSource characterRecordSource()
{
    return g_recordSource.load();
}

void setEditTextEdgeBuilder(EditTextEdgeBuilder builder)
{
    g_editTextBuilder.store(builder);
}

EditTextEdgeBuilder editTextEdgeBuilder()
{
    return g_editTextBuilder.load();
}

void setEditTextGPUDrawer(EditTextGPUDrawer drawer)
{
    g_editTextGPUDrawer.store(drawer);
}

EditTextGPUDrawer editTextGPUDrawer()
{
    return g_editTextGPUDrawer.load();
}

void SObject::buildRenderData(
    CorePlayer* player, const TransformState& state, Scale9Mapping* scale9, bool outlineOnly, bool clip)
{
    // 1. Outline-only bookkeeping: data made for hit tests lacks the fill
    // caches, so a draw rebuilds it whole.
    if (!edges && !colors)
        outlineOnlyData = outlineOnly;
    else if (outlineOnlyData && !outlineOnly)
        freeEdges();
    // 2. Built once, kept until freed; nothing from a movie whose load went
    // wrong, whose records may be cut.
    if (edges || colors)
        return;
    if (m_character && m_character->movie && m_character->movie->status() != 0)
        return;
    // 3. From version 8 a node scaled to nothing builds nothing.
    if (getContentVersion() >= 8 && zeroSize(state.matrix))
        return;
    // The raster's stroker, when one is registered; clipping layers stroke
    // nothing.
    const StrokerMaker maker = strokerMaker();
    std::unique_ptr<StrokeSink> stroker = maker && !clip ? maker(player, this) : nullptr;
    // 4. A drawing made by script stands for the node's character.
    if (VectorDrawing* drawing = vectorDrawing()) {
        outlineOnlyData = outlineOnly;
        VectorDrawing::SoftwareWalk walk;
        walk.player = player;
        walk.matrix = state.matrix;
        walk.colorTransform = state.colorTransform;
        walk.clip = clip;
        walk.version = getContentVersion();
        // The raster's sub-pixel scale, as shape records read it.
        if (DisplayList* list = displayList(); list && list->rootTarget())
            walk.rasterScale = list->rootTarget()->rasterScale();
        walk.strokes = stroker.get();
        walk.scale9 = scale9;
        drawing->buildSoftwareEdges(this, walk);
        return;
    }
    // 5. By character type.
    const int32_t type = characterType();
    if (type == CharacterDefinition::kStaticText) {
        outlineOnlyData = outlineOnly;
        if (!buildStaticTextEdges(player, state, clip) && player)
            player->abortExecution();
        return;
    }
    if (type == CharacterDefinition::kEditText) {
        outlineOnlyData = outlineOnly;
        if (const EditTextEdgeBuilder build = editTextEdgeBuilder())
            build(this, player, state, clip);
        return;
    }
    if (type == CharacterDefinition::kBitmapShape) {
        buildBitmapNodeEdges(this, player, state, outlineOnly, clip);
        return;
    }
    if (type != CharacterDefinition::kShape && type != CharacterDefinition::kMorphShape)
        return;
    const CharacterRecordSource source = characterRecordSource();
    ShapeDrawRequest request;
    if (!source || !source(character(), &request))
        return;
    outlineOnlyData = outlineOnly;
    request.matrix = state.matrix;
    request.colorTransform = state.colorTransform;
    request.scale9 = scale9;
    request.clip = clip;
    request.strokes = stroker.get();
    request.smoothingOverride
        = parent() && (parent()->aux().auxFlags & SObjectAuxiliaryData::kSmoothBitmapFills) != 0;
    // 6. A corrupt definition stops the player; what was parsed stays.
    if (!buildCharacterEdges(this, player, request) && player)
        player->abortExecution();
}
