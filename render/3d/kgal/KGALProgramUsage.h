// render/3d/kgal/KGALProgramUsage.h
//
// KGALProgramUsage: what an accepted program reads and writes (component
// masks per register), the samplers it declares, the special instructions it
// uses and the runs of constants it reads; the one summary the linkage
// check, the rewriting pass, the GLSL translation and the native-limit check
// read. analyzeProgram trusts its input (accepted programs and rewritten
// streams only). checkLinkage says whether a vertex program feeds what its
// fragment program reads, reporting the first failure through the result.
#pragma once

#include "render/3d/kgal/KGALValidationResult.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kgal {

struct KGALProgramUsage {
    struct Range {
        uint16_t first = 0;
        uint16_t count = 0;
    };

    uint8_t shaderType = 0;
    uint32_t version = 0;
    uint32_t tokenCount = 0;
    uint32_t varyingCount = 0;
    // Sampler operands by number; a slot whose type field is 5 is declared.
    std::array<uint64_t, 16> samplers {};
    std::array<uint64_t, 4> vertexSamplers {};

    std::array<uint8_t, 16> attributesRead {};
    std::array<uint8_t, 10> varyingsUsed {};
    std::array<uint8_t, 10> conditionalVaryings {};
    std::array<uint8_t, 250> constantsRead {};
    std::array<uint8_t, 4> outputsWritten {};
    std::array<uint8_t, 26> temporariesUsed {};
    uint8_t depthOutputWritten = 0;
    std::array<uint8_t, 4> internalConstantsRead {};
    std::array<uint8_t, 4> internalTemporariesUsed {};
    uint8_t addressRegisterUsed = 0;

    bool indirect = false;
    bool sinOrCos = false;
    bool kilOrSet = false;
    bool derivatives = false;
    bool instanceId = false;
    uint32_t textureInstructions = 0;
    uint32_t kills = 0;

    uint32_t rangeCount = 0;
    std::array<Range, 8> ranges {};
};

void analyzeProgram(const uint8_t* bytes, size_t length, KGALProgramUsage& usage);
bool checkLinkage(const KGALProgramUsage& fragment, const KGALProgramUsage& vertex,
    KGALValidationResult& result, KGALErrorContext* context);

} // namespace kgal
