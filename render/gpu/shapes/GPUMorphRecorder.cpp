// render/gpu/shapes/GPUMorphRecorder.cpp
#include "render/gpu/shapes/GPUMorphRecorder.h"

#include "render/gpu/shapes/GPUShapeBuilder.h"

// Turns a stream of path calls, each carrying a start and an end position, into commands appended
// to one shape under construction. The shape exists from begin until end hands it over, and style
// and path calls in between go straight into its streams. Nothing is interpolated here; both
// positions are stored as given.
void GPUMorphRecorder::setWideSplit(bool wide)
{
    if (m_builder)
        m_builder->setWideSplit(wide);
}

void GPUMorphRecorder::begin(int32_t fillCount, int32_t lineCount)
{
    const uint64_t fills = fillCount > 0 ? uint64_t(fillCount) : 0;
    const uint64_t lines = lineCount > 0 ? uint64_t(lineCount) : 0;
    // Style indices count from 1, so each table gets an extra slot; a negative count still yields
    // one slot. A shape not yet collected is destroyed here.
    m_current = std::make_unique<GPUMorphShape>(m_builder, fills + 1, lines + 1);
}

std::unique_ptr<GPUMorphShape> GPUMorphRecorder::end()
{
    return std::move(m_current);
}

void GPUMorphRecorder::setFill0(uint32_t index)
{
    if (m_current)
        m_current->appendStyle(GPUMorphShape::kFill0, index);
}

void GPUMorphRecorder::setFill1(uint32_t index)
{
    if (m_current)
        m_current->appendStyle(GPUMorphShape::kFill1, index);
}

void GPUMorphRecorder::setLineStyle(uint32_t index)
{
    if (m_current)
        m_current->appendStyle(GPUMorphShape::kLine, index);
}

void GPUMorphRecorder::moveTo(MorphPoint start, MorphPoint end)
{
    const int32_t coords[4] = { start.x, start.y, end.x, end.y };
    if (m_current)
        m_current->appendPath(GPUMorphShape::kMoveTo, coords, 4);
}

void GPUMorphRecorder::lineTo(MorphPoint start, MorphPoint end)
{
    const int32_t coords[4] = { start.x, start.y, end.x, end.y };
    if (m_current)
        m_current->appendPath(GPUMorphShape::kLineTo, coords, 4);
}

void GPUMorphRecorder::curveTo(const MorphPoint start[2], const MorphPoint end[2])
{
    // Both start points precede both end points because the replay pairs value i with value i + 4.
    const int32_t coords[8]
        = { start[0].x, start[0].y, start[1].x, start[1].y, end[0].x, end[0].y, end[1].x, end[1].y };
    if (m_current)
        m_current->appendPath(GPUMorphShape::kCurveTo, coords, 8);
}
