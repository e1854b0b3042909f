// render/3d/glsl/NativeShaderLimits.h
//
// The native-limit check of 3D programs: a translated program's token
// stream (NativeTokenBuffer.h) is measured, and the counts are compared
// with the limits of the GPU profile the content asked for; the first
// count over its limit is reported as one of the script errors 3715 to
// 3721, whose texts are the player's message table's.
//
// Arithmetic and texture instruction counts are limited for fragment
// programs only; instructions and constants have a limit per program
// kind; varyings, temporaries, indirect texture reads and the second
// texture counter are limited for both.
#pragma once

#include <cstdint>

class NativeTokenBuffer;

// Counts written by measureNativeShader, limits by the caller.
struct NativeShaderStats {
    int32_t instructions = 0;
    int32_t vertexInstructionLimit = 0;
    int32_t fragmentInstructionLimit = 0;
    int32_t aluInstructions = 0;
    int32_t aluLimit = 0;
    int32_t textureInstructions = 0;
    int32_t textureLimit = 0;
    int32_t constants = 0;
    int32_t vertexConstantLimit = 0;
    int32_t fragmentConstantLimit = 0;
    int32_t temporaries = 0;
    int32_t temporaryLimit = 0;
    int32_t varyings = 0;
    int32_t varyingLimit = 0;
    // The count must stay below this limit.
    int32_t indirectReads = 0;
    int32_t indirectReadLimit = 0;
    // Never raised by the measurement; a translator may count samplers here.
    int32_t samplerWeight = 0;
    int32_t samplerWeightLimit = 0;
};

// The profiles whose programs are checked: the constrained baseline and
// the baseline one.
enum class NativeShaderProfile { kBaselineConstrained, kBaseline };

// Sets the limit fields for the profile; the counts stay.
void setNativeShaderLimits(NativeShaderStats& stats, NativeShaderProfile profile);

// Zeroes the counts and measures the stream (fewer than 2 words: nothing).
// A token whose operands run past the end of the stream ends the
// measurement there.
void measureNativeShader(const uint32_t* words, uint32_t count, NativeShaderStats& stats);
void measureNativeShader(const NativeTokenBuffer& buffer, NativeShaderStats& stats);

// The script errors of the check.
enum NativeShaderError : int32_t {
    kTooManyInstructions = 3715,
    kTooManyALUInstructions = 3716,
    kTooManyTextureInstructions = 3717,
    kTooManyConstants = 3718,
    kTooManyTemporaries = 3719,
    kTooManyVaryings = 3720,
    kTooManyIndirectReads = 3721,
};

// Raises the numbered error with %1 the program kind ("vertex" or
// "fragment"), %2 the supported and %3 the detected number.
class Stage3DErrorReporter {
public:
    virtual ~Stage3DErrorReporter() = default;
    virtual void report(int32_t error, int32_t supported, int32_t detected, const char* programKind) = 0;
};

// True when every count is within its limit; else the first failure is
// reported and the answer is false.
bool checkNativeShaderLimits(const NativeShaderStats& stats, Stage3DErrorReporter& reporter, bool fragment);
