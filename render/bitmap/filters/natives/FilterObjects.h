// render/bitmap/filters/natives/FilterObjects.h
//
// The native halves of the ten filter classes: each embeds its kind's
// record, built with that kind's defaults before the script constructor
// overwrites them. Properties that several classes share are
// FilterProperties' (FilterProperties.h); the members here are the ones
// only their class has.
//
// The glow, bevel and gradient objects are built on the drop shadow's
// half, as their records are shadow-family records: the drop-shadow record
// they inherit keeps its defaults and is never edited; getFilter and
// record() answer their own.
#pragma once

#include "render/bitmap/filters/BitmapFilter.h"
#include "render/bitmap/filters/natives/BitmapFilterObject.h"

#include <cstdint>

namespace tvmplus {

class ArrayObject;
class ShaderObject;
class String;

class DropShadowFilterObject : public BitmapFilterObject {
public:
    using Record = SDropShadowFilter;
    DropShadowFilterObject(VTable* vtable, ScriptObject* delegate)
        : BitmapFilterObject(vtable, delegate)
    {
    }
    SBitmapFilter* getFilter() override { return &m_dropShadow; }
    int32_t getFilterType() override { return kDropShadowFilter; }
    Record* record() { return &m_dropShadow; }

    bool getHideObject() { return !m_dropShadow.showObject; }
    void setHideObject(bool value) { m_dropShadow.showObject = value ? 0 : 1; }

private:
    SDropShadowFilter m_dropShadow;
};

class GlowFilterObject final : public DropShadowFilterObject {
public:
    using Record = SGlowFilter;
    using DropShadowFilterObject::DropShadowFilterObject;
    SBitmapFilter* getFilter() override { return &m_glow; }
    int32_t getFilterType() override { return kGlowFilter; }
    Record* record() { return &m_glow; }

private:
    SGlowFilter m_glow;
};

class BevelFilterObject final : public DropShadowFilterObject {
public:
    using Record = SBevelFilter;
    using DropShadowFilterObject::DropShadowFilterObject;
    SBitmapFilter* getFilter() override { return &m_bevel; }
    int32_t getFilterType() override { return kBevelFilter; }
    Record* record() { return &m_bevel; }

    // The highlight is the record's colour, the shadow its second colour.
    uint32_t getHighlightColor();
    void setHighlightColor(uint32_t value);
    double getHighlightAlpha();
    void setHighlightAlpha(double value);
    uint32_t getShadowColor();
    void setShadowColor(uint32_t value);
    double getShadowAlpha();
    void setShadowAlpha(double value);

private:
    SBevelFilter m_bevel;
};

// Gradient bevel and gradient glow differ only in the record's two-sided
// flag, which also gives their kind.
class GradientFilterObject : public DropShadowFilterObject {
public:
    using Record = SGradientFilter;
    GradientFilterObject(VTable* vtable, ScriptObject* delegate, bool bevel)
        : DropShadowFilterObject(vtable, delegate)
        , m_gradient(bevel)
    {
    }
    SBitmapFilter* getFilter() override { return &m_gradient; }
    int32_t getFilterType() override { return m_gradient.filterType(); }
    Record* record() { return &m_gradient; }

private:
    SGradientFilter m_gradient;
};

class GradientBevelFilterObject final : public GradientFilterObject {
public:
    GradientBevelFilterObject(VTable* vtable, ScriptObject* delegate)
        : GradientFilterObject(vtable, delegate, true)
    {
    }
};

class GradientGlowFilterObject final : public GradientFilterObject {
public:
    GradientGlowFilterObject(VTable* vtable, ScriptObject* delegate)
        : GradientFilterObject(vtable, delegate, false)
    {
    }
};

class BlurFilterObject final : public BitmapFilterObject {
public:
    using Record = SBlurFilter;
    using BitmapFilterObject::BitmapFilterObject;
    SBitmapFilter* getFilter() override { return &m_blur; }
    int32_t getFilterType() override { return kBlurFilter; }
    Record* record() { return &m_blur; }

private:
    SBlurFilter m_blur;
};

// Element conversion of a matrix assignment can run script code; while a
// matrix is being copied, further matrix (and convolution size)
// assignments on the same object do nothing.
class ColorMatrixFilterObject final : public BitmapFilterObject {
public:
    using Record = SColorMatrixFilter;
    using BitmapFilterObject::BitmapFilterObject;
    SBitmapFilter* getFilter() override { return &m_colorMatrix; }
    int32_t getFilterType() override { return kColorMatrixFilter; }
    Record* record() { return &m_colorMatrix; }

    ArrayObject* getMatrix();
    void setMatrix(ArrayObject* value);

private:
    SColorMatrixFilter m_colorMatrix;
    uint8_t m_matrixAssignInProgress = 0;
};

class ConvolutionFilterObject final : public BitmapFilterObject {
public:
    using Record = SConvolutionFilter;
    using BitmapFilterObject::BitmapFilterObject;
    SBitmapFilter* getFilter() override { return &m_convolution; }
    int32_t getFilterType() override { return kConvolutionFilter; }
    Record* record() { return &m_convolution; }

    ArrayObject* getMatrix();
    void setMatrix(ArrayObject* value);
    double getMatrixX() { return m_convolution.matrixX; }
    void setMatrixX(double value);
    double getMatrixY() { return m_convolution.matrixY; }
    void setMatrixY(double value);
    double getDivisor() { return m_convolution.divisor; }
    void setDivisor(double value) { m_convolution.divisor = float(value); }
    double getBias() { return m_convolution.bias; }
    void setBias(double value) { m_convolution.bias = float(value); }
    bool getPreserveAlpha() { return m_convolution.preserveAlpha != 0; }
    void setPreserveAlpha(bool value) { m_convolution.preserveAlpha = value ? 1 : 0; }
    bool getClamp() { return m_convolution.clamp != 0; }
    void setClamp(bool value) { m_convolution.clamp = value ? 1 : 0; }

private:
    SConvolutionFilter m_convolution;
    uint8_t m_matrixAssignInProgress = 0;
};

class DisplacementMapFilterObject final : public BitmapFilterObject {
public:
    using Record = SDisplacementMapFilter;
    using BitmapFilterObject::BitmapFilterObject;
    SBitmapFilter* getFilter() override { return &m_displacement; }
    int32_t getFilterType() override { return kDisplacementMapFilter; }
    Record* record() { return &m_displacement; }

    BitmapDataObject* getMapBitmap();
    void setMapBitmap(BitmapDataObject* value);
    ScriptObject* getMapPoint();
    void setMapPoint(ScriptObject* value);
    uint32_t getComponentX() { return uint32_t(m_displacement.componentX); }
    void setComponentX(uint32_t value);
    uint32_t getComponentY() { return uint32_t(m_displacement.componentY); }
    void setComponentY(uint32_t value);
    double getScaleX() { return m_displacement.scaleX; }
    void setScaleX(double value);
    double getScaleY() { return m_displacement.scaleY; }
    void setScaleY(double value);
    String* getMode();
    void setMode(String* value);

private:
    SDisplacementMapFilter m_displacement;
};

// The shader object is a counted reference; the record is bound to it only
// by prepareFilter, which cannot succeed while no program can be compiled
// (it then raises 2004).
class ShaderFilterObject final : public BitmapFilterObject {
public:
    using Record = SShaderFilter;
    ShaderFilterObject(VTable* vtable, ScriptObject* delegate);
    ~ShaderFilterObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;
    SBitmapFilter* getFilter() override { return &m_shaderFilter; }
    int32_t getFilterType() override { return kShaderFilter; }
    void prepareFilter(BitmapDataObject* source) override;
    Record* record() { return &m_shaderFilter; }

    ShaderObject* getShader() { return m_shaderObject; }
    void setShader(ShaderObject* value);
    ScriptObject* get_extendBy();
    void set_extendBy(ScriptObject* value);

private:
    ShaderObject* m_shaderObject = nullptr;
    SShaderFilter m_shaderFilter;
};

} // namespace tvmplus
