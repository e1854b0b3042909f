// player/display/SObjectBuildRenderData.cpp: a node's software render data
// by character type, built on first need and kept until the node changes.
#include "player/core/CorePlayer.h"
#include "player/display/BitmapNodeEdges.h"
#include "player/display/CharacterRecordSource.h"
#include "player/display/DisplayList.h"
#include "player/display/EditTextEdges.h"
#include "player/display/NodeRegions.h"
#include "player/display/NodeState.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/ShapeParser.h"
#include "player/display/StrokeSink.h"
#include "player/display/StrokerHook.h"
#include "player/display/TextLineEdges.h"
#include "player/display/VectorDrawing.h"
#include "player/display/VideoNodeHooks.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/TelemetrySpan.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>

namespace {

std::atomic<CharacterRecordSource> g_recordSource { nullptr };
std::atomic<EditTextEdgeBuilder> g_editTextBuilder { nullptr };
std::atomic<EditTextGPUDrawer> g_editTextGPUDrawer { nullptr };
std::atomic<EditTextPainter> g_editTextPainter { nullptr };
std::atomic<EditTextCacheRelease> g_editTextCacheRelease { nullptr };
std::atomic<TextLineEdgeBuilder> g_textLineBuilder { nullptr };
std::atomic<TextLineGPUDrawer> g_textLineGPUDrawer { nullptr };
std::atomic<TextLinePainter> g_textLinePainter { nullptr };
std::atomic<TextLineCacheRelease> g_textLineCacheRelease { nullptr };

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

void setEditTextPainter(EditTextPainter painter)
{
    g_editTextPainter.store(painter);
}

EditTextPainter editTextPainter()
{
    return g_editTextPainter.load();
}

void setEditTextCacheRelease(EditTextCacheRelease release)
{
    g_editTextCacheRelease.store(release);
}

EditTextCacheRelease editTextCacheRelease()
{
    return g_editTextCacheRelease.load();
}

void setTextLineEdgeBuilder(TextLineEdgeBuilder builder)
{
    g_textLineBuilder.store(builder);
}

TextLineEdgeBuilder textLineEdgeBuilder()
{
    return g_textLineBuilder.load();
}

void setTextLineGPUDrawer(TextLineGPUDrawer drawer)
{
    g_textLineGPUDrawer.store(drawer);
}

TextLineGPUDrawer textLineGPUDrawer()
{
    return g_textLineGPUDrawer.load();
}

void setTextLinePainter(TextLinePainter painter)
{
    g_textLinePainter.store(painter);
}

TextLinePainter textLinePainter()
{
    return g_textLinePainter.load();
}

void setTextLineCacheRelease(TextLineCacheRelease release)
{
    g_textLineCacheRelease.store(release);
}

TextLineCacheRelease textLineCacheRelease()
{
    return g_textLineCacheRelease.load();
}

void TextLineUpdateMetric::start(SObject* node)
{
    if (!node || node->characterType() != CharacterDefinition::kTextLine)
        return;
    // With display objects active the line is reported as its region.
    if (telemetry::PlayerTelemetry* metrics = regionMetrics(nodePlayer(node))) {
        m_metrics = metrics;
        m_node = node;
        m_start = metrics->stream().now();
        return;
    }
    VHgc::TelemetrySession* session = CorePlayer::telemetryOf(nodePlayer(node));
    if (!VHgc::isRecording(session))
        return;
    m_session = session;
    m_start = session->spanStartValue();
}

TextLineUpdateMetric::~TextLineUpdateMetric()
{
    if (m_metrics)
        m_metrics->writeRegion(
            ".rend.update.object.text", m_node, regionBoundsOf(m_node->deviceBounds), m_start);
    else if (VHgc::isRecording(m_session))
        m_session->emitSpan(".rend.update.object.text", m_start, 0);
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
    if (type == CharacterDefinition::kTextLine) {
        outlineOnlyData = outlineOnly;
        if (const TextLineEdgeBuilder build = textLineEdgeBuilder())
            build(this, player, state, clip);
        return;
    }
    if (type == CharacterDefinition::kBitmapShape) {
        buildBitmapNodeEdges(this, player, state, outlineOnly, clip);
        return;
    }
    if (type == CharacterDefinition::kVideo) {
        buildVideoNodeEdges(this, player, state, outlineOnly, clip);
        return;
    }
    if (type != CharacterDefinition::kShape && type != CharacterDefinition::kMorphShape)
        return;
    // A plain shape that only moved takes the edges it had, moved.
    const int32_t version = player ? player->currentQMVVersion() : 0;
    const bool plain = type == CharacterDefinition::kShape && !scale9 && !clip && clipDepth() == 0;
    if (plain && moveKeptEdges(player, state, version, outlineOnly))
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
    ShapeBuildNotes notes;
    if (!buildCharacterEdges(this, player, request, &notes)) {
        if (player)
            player->abortExecution();
        return;
    }
    if (plain)
        noteMovableBuild(state, version, stroker.get(), notes);
}

bool SObject::moveKeptEdges(
    CorePlayer* player, const TransformState& state, int32_t version, bool outlineOnly)
{
    MovableRenderData* kept = movableData.get();
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!kept || !kept->edges || !hooks || !hooks->moveEdges)
        return false;
    const MATRIX& was = kept->matrix;
    const MATRIX& now = state.matrix;
    const int64_t dx = int64_t(now.tx) - was.tx;
    const int64_t dy = int64_t(now.ty) - was.ty;
    const int32_t s = kept->rasterScale;
    // Data for outlines only lacks the fills' caches a paint needs.
    bool same = (outlineOnly || !kept->outlineOnly) && now.form == was.form && now.a == was.a
        && now.b == was.b && now.c == was.c && now.d == was.d && state.colorTransform == kept->colorTransform
        && paintingRaster() == kept->raster && renderTarget() == kept->target
        && character() == kept->character && (renderTarget() ? renderTarget()->rasterScale() : 1) == s
        && version == kept->version;
    if (same && kept->wholePixelsOnly)
        same = dx % s == 0 && dy % s == 0;
    // Far from the coordinates' limits, where nothing was held at one.
    constexpr int64_t kReach = int64_t(1) << 28;
    same = same && std::abs(dx) < kReach && std::abs(dy) < kReach && std::abs(int64_t(now.tx)) < kReach
        && std::abs(int64_t(now.ty)) < kReach;
    // Old content: a build where some edge would leave the 16-bit range
    // cuts it there.
    if (same && kept->oldRange)
        same = kept->extent.xmin + dx >= -32768 && kept->extent.xmax + dx <= 32767
            && kept->extent.ymin + dy >= -32768 && kept->extent.ymax + dy <= 32767;
    // Gradients are sampled at the parser's raster scale.
    if (same && kept->gradients)
        same = hooks->resampleGradient && ShapeParser::rasterScaleOf(displayList()) == kept->fillScale;
    if (!same) {
        hooks->freeEdges(kept->edges);
        hooks->freeColors(kept->colors);
        kept->edges = nullptr;
        kept->colors = nullptr;
        return false;
    }
    hooks->moveEdges(kept->edges, int32_t(dx), int32_t(dy));
    // A gradient's sampling holds the translation: it is sampled again as
    // a build here samples it (no cell, version 7 on).
    for (RColor* color = kept->gradients ? kept->colors : nullptr; color;) {
        ColorFields fields;
        hooks->readColor(color, &fields);
        GradientFill gradient;
        if (fields.kind == kFillGradient && hooks->readGradient(color, &gradient)) {
            ShapeParser::sampleGradient(now, std::max(kept->fillScale, 1), player, gradient);
            hooks->resampleGradient(color, gradient);
        }
        color = fields.next;
    }
    if (kept->oldRange)
        kept->extent = SRECT { int32_t(kept->extent.xmin + dx), int32_t(kept->extent.xmax + dx),
            int32_t(kept->extent.ymin + dy), int32_t(kept->extent.ymax + dy) };
    edges = kept->edges;
    colors = kept->colors;
    outlineOnlyData = kept->outlineOnly;
    kept->edges = nullptr;
    kept->colors = nullptr;
    kept->matrix = now;
    kept->movable = true;
    return true;
}

void SObject::noteMovableBuild(
    const TransformState& state, int32_t version, StrokeSink* strokes, const ShapeBuildNotes& notes)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    const StrokeSink::MoveKeeps keeps = strokes ? strokes->moveKeeps() : StrokeSink::kAnyMove;
    // Content before version 13 keeps its edges in a 16-bit range: data
    // where the range cut an edge lies where it was built. Gradients are
    // sampled again after a move, as movies from version 7 sample them;
    // bitmaps are sampled where they lie.
    bool movable = hooks && edges && !edges2 && !maskColor && keeps != StrokeSink::kNoMove
        && (version >= 13 || !notes.edgesLeftOldRange);
    bool gradients = false;
    for (RColor* color = colors; movable && color;) {
        ColorFields fields;
        hooks->readColor(color, &fields);
        const bool gradient = fields.kind == kFillGradient;
        movable
            = fields.kind == kFillSolid || (gradient && notes.movieVersion >= 7 && hooks->resampleGradient);
        gradients = gradients || gradient;
        color = fields.next;
    }
    SRECT extent;
    if (movable && version < 13) {
        extent = { INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN };
        for (const REdge* edge = edges; edge;) {
            EdgeFields f;
            REdge* next = nullptr;
            hooks->readEdge(edge, &f, &next);
            extent.xmin = std::min({ extent.xmin, f.x1, f.cx, f.x2 });
            extent.xmax = std::max({ extent.xmax, f.x1, f.cx, f.x2 });
            extent.ymin = std::min({ extent.ymin, f.y1, f.cy, f.y2 });
            extent.ymax = std::max({ extent.ymax, f.y1, f.cy, f.y2 });
            edge = next;
        }
    }
    if (!movable) {
        if (movableData)
            movableData->movable = false;
        return;
    }
    if (!movableData)
        movableData = std::make_unique<MovableRenderData>();
    MovableRenderData& kept = *movableData;
    kept.movable = true;
    kept.wholePixelsOnly = keeps == StrokeSink::kWholePixelMoves;
    kept.matrix = state.matrix;
    kept.colorTransform = state.colorTransform;
    kept.raster = paintingRaster();
    kept.target = renderTarget();
    kept.character = character();
    kept.rasterScale = renderTarget() ? renderTarget()->rasterScale() : 1;
    kept.version = version;
    kept.oldRange = version < 13;
    kept.extent = extent;
    kept.gradients = gradients;
    kept.fillScale = notes.rasterScale;
}
