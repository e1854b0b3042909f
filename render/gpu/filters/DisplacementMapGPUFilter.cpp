// render/gpu/filters/DisplacementMapGPUFilter.cpp: one pass that samples the
// input at positions moved by two channels of the map. Without a map, or
// when neither component selects a channel, the pass is a plain copy.
#include "platform/ios/gl/GLEntryPoints.h"
#include "render/3d/glsl/GLSLProgram.h"
#include "render/bitmap/filters/DisplacementMap.h"
#include "render/bitmap/filters/SurfaceCopy.h"
#include "render/gpu/filters/FilterKinds.h"
#include "render/gpu/filters/FilterSnippets.h"
#include "render/gpu/filters/GPUFilters.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/software/raster/PixelOps.h"

#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kPremultipliedMapBit = 0x20000000;
constexpr GLenum kMapUnit = GL_TEXTURE2;

} // namespace

DisplacementMapGPUFilter::~DisplacementMapGPUFilter()
{
    if (m_mapTexture)
        gl().glDeleteTextures(1, &m_mapTexture);
}

int32_t DisplacementMapGPUFilter::planPasses(const SRECT&, const FilterPlacement&)
{
    SDisplacementMapFilter& f = record();
    f.premultipliedColor = scalePixelByAlpha(f.color | 0xFF000000, f.color >> 24);
    if (!f.extremesReady)
        f.findMapExtremes();
    return 1;
}

bool DisplacementMapGPUFilter::uploadMap()
{
    SDisplacementMapFilter& f = record();
    f.mapBitmap->commitChanges();
    PixelSurface* map = f.mapBitmap->surface();
    if (!map || !map->hasPixels() || map->width() <= 0 || map->height() <= 0)
        return false;
    const int32_t w = map->width();
    const int32_t h = map->height();
    if (!map->lock(nullptr))
        return false;
    ptrdiff_t stride = 0;
    const uint32_t* row = surfacePixels(*map, SurfaceRect { 0, w, 0, h }, &stride);
    const bool premultiplied = map->format() == kSurface32Premultiplied;
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; row && y < h; ++y, row += stride)
        for (int32_t x = 0; x < w; ++x) {
            // The channels the software kernel reads: straight alpha.
            const uint32_t p = premultiplied ? unpremultiplyPixel(row[x]) : row[x];
            uint8_t* o = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            o[0] = uint8_t(p >> 16);
            o[1] = uint8_t(p >> 8);
            o[2] = uint8_t(p);
            o[3] = uint8_t(p >> 24);
        }
    map->unlock();
    if (!row)
        return false;
    if (!m_mapTexture)
        gl().glGenTextures(1, &m_mapTexture);
    gl().glActiveTexture(kMapUnit);
    gl().glBindTexture(GL_TEXTURE_2D, m_mapTexture);
    gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl().glBindTexture(GL_TEXTURE_2D, 0);
    gl().glActiveTexture(GL_TEXTURE0);
    return true;
}

void DisplacementMapGPUFilter::setupPass(int32_t, const SRECT& running, const SRECT&, FilterPass& pass)
{
    SDisplacementMapFilter& f = record();
    // 1. Each parameter the program text depends on in bits of its own.
    pass.kind = kDisplacementPass | (uint32_t(f.componentX & 0xF) << 16)
        | (uint32_t(f.componentY & 0xF) << 20) | (uint32_t(f.mode & 0xF) << 24);
    // 2. The map is uploaded straight, never red and blue exchanged.
    m_mapSwapped = false;
    const bool selects = displacementChannel(f.componentX, false) || displacementChannel(f.componentY, false);
    const bool hasMap = f.mapBitmap && selects && uploadMap();
    // 3. The pass's source and destination areas.
    const float w = float(running.xmax - running.xmin);
    const float h = float(running.ymax - running.ymin);
    pass.source = { float(running.xmin), float(running.ymin), float(running.xmax), float(running.ymax) };
    pass.destination = { 0, 0, w, h };
    // 4. A plain copy: its program has no piece, so its kind carries no
    // parameters that would set it apart from another plain copy.
    m_noDisplacement = !hasMap;
    m_marginX = m_marginY = 0;
    if (m_noDisplacement) {
        pass.kind = kDisplacementPass;
        pass.output = roundedRect(pass.destination);
        return;
    }
    // 5. Colour mode: margins for the largest displacement widen the source.
    if (f.mode == SDisplacementMapFilter::kColor) {
        m_marginX = std::fabs(std::trunc(f.scaleX * m_scaleX * float(f.maxDispX) * 0.00390625f));
        m_marginY = std::fabs(std::trunc(f.scaleY * m_scaleY * float(f.maxDispY) * 0.00390625f));
        if (!std::isfinite(m_marginX))
            m_marginX = 0;
        if (!std::isfinite(m_marginY))
            m_marginY = 0;
        pass.source = { pass.source.x0 - m_marginX, pass.source.y0 - m_marginY, pass.source.x1 + m_marginX,
            pass.source.y1 + m_marginY };
        pass.destination = { 0, 0, w + 2 * m_marginX, h + 2 * m_marginY };
        pass.stepX = -m_marginX;
        pass.stepY = -m_marginY;
    }
    // 6. The output rectangle and the source's size.
    pass.output = roundedRect(pass.destination);
    m_sourceWidth = pass.source.x1 - pass.source.x0;
    m_sourceHeight = pass.source.y1 - pass.source.y0;
    // 7. Note a premultiplied map.
    if (PixelSurface* map = f.mapBitmap->surface(); map && map->format() == kSurface32Premultiplied)
        pass.kind |= kPremultipliedMapBit;
    // 8. The unit quad onto the map's texture, whose first row is the
    // map's top row.
    pass.sampling = 1;
    const float mapW = std::max(float(f.mapBitmap->width()) * m_scaleX, 1e-6f);
    const float mapH = std::max(float(f.mapBitmap->height()) * m_scaleY, 1e-6f);
    m_mapScaleX = m_sourceWidth / mapW;
    m_mapOffsetX = -(m_marginX + m_scaleX * float(f.mapPointX)) / mapW;
    if (m_renderer.getFlipY()) {
        // GL's y runs up the image: the quad's bottom is the source's last row.
        m_mapScaleY = -m_sourceHeight / mapH;
        m_mapOffsetY = (m_sourceHeight - m_marginY - m_scaleY * float(f.mapPointY)) / mapH;
    } else {
        m_mapScaleY = m_sourceHeight / mapH;
        m_mapOffsetY = -(m_marginY + m_scaleY * float(f.mapPointY)) / mapH;
    }
}

void DisplacementMapGPUFilter::appendFilterCode(int32_t, const FilterPass&, GLSLProgramBuilder& builder)
{
    if (m_noDisplacement)
        return;
    const SDisplacementMapFilter& f = record();
    DisplacementShape shape;
    shape.componentX = f.componentX;
    shape.componentY = f.componentY;
    shape.mode = f.mode;
    shape.swapped = m_mapSwapped;
    appendDisplacementPiece(builder, shape);
}

void DisplacementMapGPUFilter::bindFilterUniforms(
    int32_t, const FilterPass& pass, GLSLProgram& program, float, float, float texelWidth, float texelHeight)
{
    if (m_noDisplacement)
        return;
    const SDisplacementMapFilter& f = record();
    gl().glActiveTexture(kMapUnit);
    gl().glBindTexture(GL_TEXTURE_2D, m_mapTexture);
    gl().glActiveTexture(GL_TEXTURE0);
    float m[16];
    filterTextureMatrix({ 0, 0, 1, 1 }, 1, 1, m);
    m[0] = m_mapScaleX;
    m[5] = m_mapScaleY;
    m[12] = m_mapOffsetX;
    m[13] = m_mapOffsetY;
    program.setUniformMatrix4fv("u_textureMatrix2", m, 1);
    const float sy = f.scaleY * m_scaleY * texelHeight;
    program.setUniform2f("u_scale", f.scaleX * m_scaleX * texelWidth, m_renderer.getFlipY() ? -sy : sy);
    const uint32_t c = f.premultipliedColor;
    const float colour[4] = { float((c >> 16) & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f,
        float(c & 0xff) / 255.0f, float(c >> 24) / 255.0f };
    program.setUniform4fv("u_constColor", colour, 1);
    const float bounds[4]
        = { (pass.source.x0 + m_marginX) * texelWidth, (pass.source.y0 + m_marginY) * texelHeight,
              (pass.source.x1 - m_marginX) * texelWidth, (pass.source.y1 - m_marginY) * texelHeight };
    program.setUniform4fv("u_imageBounds", bounds, 1);
    const float bw = bounds[2] - bounds[0];
    const float bh = bounds[3] - bounds[1];
    const float scale[4] = { bw > 0 ? 1 / bw : 0, bh > 0 ? 1 / bh : 0, bw, bh };
    program.setUniform4fv("u_boundsScale", scale, 1);
}

void DisplacementMapGPUFilter::afterPass(int32_t)
{
    if (m_noDisplacement)
        return;
    gl().glActiveTexture(kMapUnit);
    gl().glBindTexture(GL_TEXTURE_2D, 0);
    gl().glActiveTexture(GL_TEXTURE0);
}
