// render/3d/kgal/KGALProgramBuilder.h
//
// KGALProgramBuilder: writes the native token stream a KGAL program would
// become on the two smallest profiles' shader models (2.0 constrained,
// 2.x otherwise, 3.0 for KGAL versions above 1), measures it and sets the
// limits of that profile, so the upload can refuse a program that would
// not fit there with the same error on every device. The stream is only
// counted, never run.
//
// A build first rewrites the program with the native target's rules and
// re-analyses the result into the caller's usage record; then it declares
// the inputs, samplers and internal constants the program reads, turns
// every token into native instructions over the register bases of the
// program's limits row and, in vertex programs, ends with the position's
// adjustment. A failed rewrite or a token without a native form builds
// nothing (false), and the program is not held to the limits.
#pragma once

#include "render/3d/glsl/NativeShaderLimits.h"
#include "render/3d/glsl/NativeTokenBuffer.h"
#include "render/3d/glsl/ShaderProgramBuilder.h"
#include "render/3d/kgal/KGALProgramUsage.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kgal {

class KGALProgramBuilder final : public ShaderProgramBuilder {
public:
    static constexpr uint64_t kVertexRewrite = 0x7B34370;
    static constexpr uint64_t kFragmentRewrite = 0x1B31DD321B;

    explicit KGALProgramBuilder(bool constrained);
    ~KGALProgramBuilder() override;

    // shader 0 vertex, 1 fragment. False: nothing was built.
    bool build(int32_t shader, const uint8_t* program, size_t length, KGALProgramUsage& usage);
    void resetSections() override;

    bool constrained() const { return m_constrained; }
    // Major version in the high 16 bits, minor in the low.
    uint32_t shaderModel() const { return m_shaderModel; }
    const NativeTokenBuffer& tokens() const { return *m_tokens; }
    // The last build's counts and its profile's limits.
    const NativeShaderStats& stats() const { return m_stats; }

private:
    bool m_constrained;
    uint32_t m_shaderModel = 0;
    std::unique_ptr<NativeTokenBuffer> m_tokens;
    NativeShaderStats m_stats;
};

} // namespace kgal
