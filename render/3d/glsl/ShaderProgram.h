// render/3d/glsl/ShaderProgram.h
//
// ShaderProgram: the abstract base of a linked GPU program that receives
// constant vectors. Every convenience setter funnels into setConstants, one
// vec4 per register, so a subclass implements one upload. A location is
// the name of a uniform; its address must stay the same for the life of
// the program (the GL program caches locations by address).
#pragma once

#include <cstdint>

class ShaderProgram {
public:
    using Location = const char*;

    virtual ~ShaderProgram() = 0;

    // Uploads vec4Count vec4 values from data; false when the program has
    // no such constant.
    virtual bool setConstants(Location location, const float* data, int32_t vec4Count) = 0;

    bool setFloat(Location location, const float* v) { return setScalar(location, v[0]); }
    bool setFloat2(Location location, const float* v) { return setVector2(location, v[0], v[1]); }
    bool setFloat3(Location location, const float* v) { return setVector3(location, v[0], v[1], v[2]); }
    // Each byte scaled by 1 / 255 into one vec4.
    virtual bool setColor(Location location, const uint8_t rgba[4]);
    bool setMatrix3x4(Location location, const float* data) { return setConstants(location, data, 3); }
    bool setMatrices4x4(Location location, const float* data, int32_t count)
    {
        return setConstants(location, data, count * 4);
    }
    // The unused components of the vec4 are 0.
    bool setScalar(Location location, float x);
    bool setVector2(Location location, float x, float y);
    bool setVector3(Location location, float x, float y, float z);

    // "fc" or "vc" and the decimal index, cut to 7 characters, in one static
    // buffer shared by every caller: valid until the next call, and only
    // for the rendering thread.
    static const char* constantName(bool fragment, int32_t index);

    ShaderProgram* self() { return this; }

protected:
    ShaderProgram() = default;
};

inline ShaderProgram::~ShaderProgram() = default;
