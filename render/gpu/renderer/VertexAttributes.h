// render/gpu/renderer/VertexAttributes.h
//
// The vertex attribute locations of the renderer's programs: bound by
// name when a program links, and the slots of the renderer's attribute
// cache.
#pragma once

#include <cstdint>

enum VertexAttribute : uint32_t {
    kAttributePosition = 0, // "a_position"
    kAttributeNormal = 1, // "a_normal"
    kAttributeTexCoord = 2, // "a_uvt" or "a_texCoord"
    kAttributeColor = 3, // "a_color"
    kAttributeAngle = 4, // "a_angle"
    kAttributeStrokeId = 5, // "a_miterid", "a_roundid" or "a_squareid"
    kAttributeCount = 6,
};
