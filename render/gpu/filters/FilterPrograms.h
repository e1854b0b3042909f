// render/gpu/filters/FilterPrograms.h
//
// The programs of the filter passes, composed at run time and kept in the
// renderer's program cache under a key built from the pass: its kind, the
// colour transform when the chain's last pass applies it, and the pass's
// flags byte (two inputs or one).
#pragma once

#include "player/core/base/KeyedTable.h"
#include "render/gpu/renderer/RendererDeviceCaps.h"

#include <cstdint>

class GLSLProgram;
class GLSLProgramBuilder;
class GPUFilterObject;
struct FilterPass;
struct FilterPassThrough;

// The colour-transform flags the final pass's program carries (0: none).
uint32_t filterColorTransformFlags(bool isFinal, const FilterPassThrough* passThrough);
ProgramKey filterProgramKey(const GPUFilterObject& filter, const FilterPass& pass, uint32_t transformFlags);
// Both stages of the pass's program.
void composeFilterProgram(GLSLProgramBuilder& builder, GPUFilterObject& filter, int32_t index,
    const FilterPass& pass, uint32_t transformFlags, RendererDeviceCaps::FramebufferFetch fetch);
// The cached program of the pass, composed and cached first when needed;
// null when it does not compile or link (nothing is cached then).
GLSLProgram* buildFilterProgram(GPUFilterObject& filter, int32_t index, bool isFinal, const FilterPass& pass,
    const FilterPassThrough* passThrough);
