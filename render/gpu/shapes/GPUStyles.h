// render/gpu/shapes/GPUStyles.h
//
// The shared heads of the fill and line style objects a GPUShape owns:
// what the shape needs to hold and delete them. The concrete fills (solid,
// bitmap, gradient and their morph forms) derive from GPUFillStyle.
#pragma once

#include <cstdint>
#include <memory>

class GPUFillStyle {
public:
    enum Kind : int { kSolid = 0, kBitmap = 1, kGradient = 2 };

    explicit GPUFillStyle(Kind kind)
        : m_kind(kind)
    {
    }
    virtual ~GPUFillStyle() = default;
    // Morph fills interpolate at the ratio; the plain ones ignore it.
    virtual void setRatio(float) { }

    Kind kind() const { return m_kind; }
    // Painting needs blending.
    bool transparent() const { return m_transparent; }
    // The renderer's own rectangles mark a fill opaque so that its colour
    // replaces the target's pixels.
    void setTransparent(bool flag) { m_transparent = flag; }

protected:
    bool m_transparent = false;

private:
    Kind m_kind;
};

class GPULineStyle {
public:
    enum Cap : int { kRoundCap = 0, kNoCap = 1, kSquareCap = 2 };
    enum Join : int { kRoundJoin = 0, kBevelJoin = 1, kMiterJoin = 2 };

    GPULineStyle() = default;
    virtual ~GPULineStyle() = default;
    virtual void setRatio(float) { }

    GPUFillStyle* fill() const { return m_fill.get(); }
    void setFill(std::unique_ptr<GPUFillStyle> fill) { m_fill = std::move(fill); }
    float width() const { return m_width; }
    float miterLimit() const { return m_miterLimit; }
    int startCap() const { return m_startCap; }
    int endCap() const { return m_endCap; }
    int join() const { return m_join; }
    int scaleFlags() const { return m_scaleFlags; }
    // Twips.
    void setWidth(uint16_t width) { m_width = float(width); }
    // 8.8 fixed; below 1.0 counts as 1.0.
    void setMiterLimit(uint16_t limit) { m_miterLimit = limit < 256 ? 1.0f : float(limit) / 256.0f; }
    void setCaps(int startCap, int endCap)
    {
        m_startCap = startCap;
        m_endCap = endCap;
    }
    void setJoin(int join) { m_join = join; }
    // Bit 1: no vertical scaling; bit 2: no horizontal scaling.
    void setScaleFlags(int flags) { m_scaleFlags = flags; }

protected:
    std::unique_ptr<GPUFillStyle> m_fill; // deleted with the line style
    float m_width = 0.0f; // twips
    float m_miterLimit = 4.0f;
    int m_startCap = kRoundCap;
    int m_endCap = kRoundCap;
    int m_join = kRoundJoin;
    int m_scaleFlags = 0;
};
