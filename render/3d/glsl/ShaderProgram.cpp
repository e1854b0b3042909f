// render/3d/glsl/ShaderProgram.cpp
#include "render/3d/glsl/ShaderProgram.h"

#include <cstdio>
#include <cstring>

namespace {

// The name buffer and, behind it, what it was last built from.
struct ConstantNameBuffer {
    char text[8];
    int32_t fragment;
    int32_t index;
};
ConstantNameBuffer s_constantName;

} // namespace

bool ShaderProgram::setColor(Location location, const uint8_t rgba[4])
{
    constexpr float kByteScale = 1.0f / 255.0f;
    const float values[4]
        = { rgba[0] * kByteScale, rgba[1] * kByteScale, rgba[2] * kByteScale, rgba[3] * kByteScale };
    return setConstants(location, values, 1);
}

bool ShaderProgram::setScalar(Location location, float x)
{
    const float values[4] = { x, 0, 0, 0 };
    return setConstants(location, values, 1);
}

bool ShaderProgram::setVector2(Location location, float x, float y)
{
    const float values[4] = { x, y, 0, 0 };
    return setConstants(location, values, 1);
}

bool ShaderProgram::setVector3(Location location, float x, float y, float z)
{
    const float values[4] = { x, y, z, 0 };
    return setConstants(location, values, 1);
}

const char* ShaderProgram::constantName(bool fragment, int32_t index)
{
    char full[16];
    std::snprintf(full, sizeof full, "%cc%d", fragment ? 'f' : 'v', index);
    std::strncpy(s_constantName.text, full, sizeof s_constantName.text);
    s_constantName.text[sizeof s_constantName.text - 1] = 0;
    s_constantName.fragment = fragment ? 1 : 0;
    s_constantName.index = index;
    return s_constantName.text;
}
