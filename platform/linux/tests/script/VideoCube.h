// platform/linux/tests/script/VideoCube.h
//
// The cube the device video texture movie (HostStage3DMovie) shows its
// video on, and the test that reads its frames maps back: a cube turned
// about y and then x, seen without perspective in a 4:3 back buffer, each
// of its six faces the whole texture. Corners are in clip space (x, y in
// -1 ... 1, y up; z in 0 ... 1, nearer smaller); texture v runs down.
#pragma once

#include <cmath>
#include <cstdint>

namespace videocube {

constexpr int32_t kFaces = 6;
// Face 0 looks at the viewer.
constexpr int32_t kFront = 0;
constexpr float kHalfSide = 0.55f;
constexpr float kTurnY = 0.6f;
constexpr float kTurnX = 0.45f;
// Height over width of the back buffer: x is scaled by it so that the
// cube is not stretched.
constexpr float kAspect = 120.0f / 160.0f;

struct Point {
    float x, y, z;
};

// The corner of face at texture position (u, v), each 0 or 1.
inline Point corner(int32_t face, float u, float v)
{
    // Each face: its outward normal and the directions u and v run in.
    static constexpr Point kNormal[kFaces]
        = { { 0, 0, -1 }, { 0, 0, 1 }, { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 } };
    static constexpr Point kAcross[kFaces]
        = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 0, 1 }, { 0, 0, -1 }, { 1, 0, 0 }, { 1, 0, 0 } };
    static constexpr Point kDown[kFaces]
        = { { 0, -1, 0 }, { 0, -1, 0 }, { 0, -1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
    const float a = 2 * u - 1;
    const float b = 2 * v - 1;
    const Point& n = kNormal[face];
    const Point& s = kAcross[face];
    const Point& t = kDown[face];
    const float x = kHalfSide * (n.x + a * s.x + b * t.x);
    const float y = kHalfSide * (n.y + a * s.y + b * t.y);
    const float z = kHalfSide * (n.z + a * s.z + b * t.z);
    // About y, then about x.
    const float x1 = x * std::cos(kTurnY) + z * std::sin(kTurnY);
    const float z1 = -x * std::sin(kTurnY) + z * std::cos(kTurnY);
    const float y2 = y * std::cos(kTurnX) - z1 * std::sin(kTurnX);
    const float z2 = y * std::sin(kTurnX) + z1 * std::cos(kTurnX);
    return { x1 * kAspect, y2, 0.5f + z2 * 0.5f };
}

} // namespace videocube
