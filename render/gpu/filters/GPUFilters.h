// render/gpu/filters/GPUFilters.h
//
// The GPU filter classes and their factory. Colour matrix, convolution
// and displacement map are one or two passes; the blur and the shadow
// family (drop shadow, glow, bevel and the two gradient kinds, one class
// for all five: their passes differ only by the record's flags and kind)
// halve wide blurs until the remaining radius is at most 4 pixels, blur
// separably with merged linear-filtered taps and stretch the result back.
#pragma once

#include "render/gpu/filters/BlurPlan.h"
#include "render/gpu/filters/GPUFilterObject.h"

#include <cstdint>

class GPUGradientRamp;

class ColorMatrixGPUFilter final : public GPUFilterObject {
public:
    using GPUFilterObject::GPUFilterObject;
    int32_t planPasses(const SRECT&, const FilterPlacement&) override { return 1; }
    void setupPass(int32_t index, const SRECT& running, const SRECT& copy, FilterPass& pass) override;
    void appendFilterCode(int32_t index, const FilterPass& pass, GLSLProgramBuilder& builder) override;
    void bindFilterUniforms(
        int32_t index, const FilterPass& pass, GLSLProgram& program, float, float, float, float) override;
};

class ConvolutionGPUFilter final : public GPUFilterObject {
public:
    using GPUFilterObject::GPUFilterObject;
    int32_t planPasses(const SRECT& running, const FilterPlacement& placement) override;
    void setupPass(int32_t index, const SRECT& running, const SRECT& copy, FilterPass& pass) override;
    void appendFilterCode(int32_t index, const FilterPass& pass, GLSLProgramBuilder& builder) override;
    void bindFilterUniforms(int32_t index, const FilterPass& pass, GLSLProgram& program, float, float,
        float texelWidth, float texelHeight) override;

private:
    const SConvolutionFilter& record() const { return static_cast<const SConvolutionFilter&>(m_filter); }
    float m_halfX = 0;
    float m_halfY = 0;
};

class DisplacementMapGPUFilter final : public GPUFilterObject {
public:
    using GPUFilterObject::GPUFilterObject;
    ~DisplacementMapGPUFilter() override;
    int32_t planPasses(const SRECT& running, const FilterPlacement& placement) override;
    void setupPass(int32_t index, const SRECT& running, const SRECT& copy, FilterPass& pass) override;
    void appendFilterCode(int32_t index, const FilterPass& pass, GLSLProgramBuilder& builder) override;
    void bindFilterUniforms(int32_t index, const FilterPass& pass, GLSLProgram& program, float, float,
        float texelWidth, float texelHeight) override;
    void afterPass(int32_t index) override;

    bool noDisplacement() const { return m_noDisplacement; }
    float marginX() const { return m_marginX; }
    float marginY() const { return m_marginY; }

private:
    SDisplacementMapFilter& record() const { return static_cast<SDisplacementMapFilter&>(m_filter); }
    // Uploads the map's pixels, straight alpha, top row first.
    bool uploadMap();

    uint32_t m_mapTexture = 0;
    bool m_mapSwapped = false;
    bool m_noDisplacement = true;
    float m_marginX = 0;
    float m_marginY = 0;
    float m_sourceWidth = 0;
    float m_sourceHeight = 0;
    float m_mapScaleX = 1;
    float m_mapScaleY = 1;
    float m_mapOffsetX = 0;
    float m_mapOffsetY = 0;
};

class BlurGPUFilter final : public GPUFilterObject {
public:
    using GPUFilterObject::GPUFilterObject;
    int32_t planPasses(const SRECT& running, const FilterPlacement& placement) override;
    void setupPass(int32_t index, const SRECT& running, const SRECT& copy, FilterPass& pass) override;
    void appendFilterCode(int32_t index, const FilterPass& pass, GLSLProgramBuilder& builder) override;
    void bindFilterUniforms(int32_t index, const FilterPass& pass, GLSLProgram& program, float, float,
        float texelWidth, float texelHeight) override;

    const BlurPlan& plan() const { return m_plan; }

private:
    const SBlurFilter& record() const { return static_cast<const SBlurFilter&>(m_filter); }
    BlurPlan m_plan;
    int32_t m_downLeftX = 0;
    int32_t m_downLeftY = 0;
};

class ShadowGPUFilter final : public GPUFilterObject {
public:
    using GPUFilterObject::GPUFilterObject;
    int32_t planPasses(const SRECT& running, const FilterPlacement& placement) override;
    void setupPass(int32_t index, const SRECT& running, const SRECT& copy, FilterPass& pass) override;
    void appendFilterCode(int32_t index, const FilterPass& pass, GLSLProgramBuilder& builder) override;
    void bindFilterUniforms(int32_t index, const FilterPass& pass, GLSLProgram& program, float, float,
        float texelWidth, float texelHeight) override;
    void afterPass(int32_t index) override;

    const BlurPlan& plan() const { return m_plan; }
    float offsetX() const { return m_offsetX; }
    float offsetY() const { return m_offsetY; }
    // Left, top, right, bottom (GL's y: top is the lower y).
    const float* margins() const { return m_margins; }

private:
    SDropShadowFilter& record() const { return static_cast<SDropShadowFilter&>(m_filter); }
    uint32_t kindBits() const;

    BlurPlan m_plan;
    int32_t m_downLeftX = 0;
    int32_t m_downLeftY = 0;
    SRECT m_objectRect { 0, 0, 0, 0 };
    float m_objectWidth = 0;
    float m_objectHeight = 0;
    float m_offsetX = 0;
    float m_offsetY = 0;
    FilterRectF m_blurredRect;
    float m_margins[4] = { 0, 0, 0, 0 };
    GPUGradientRamp* m_ramp = nullptr;
};

// A new GPU object for the filter's kind, or null for kinds without one
// (the shader filter and any kind above 8).
GPUFilterObject* makeGPUFilter(GPURenderer2D& renderer, SBitmapFilter& filter);
// Registers the filter chain's hooks with the renderer.
void installGPUFilters();
