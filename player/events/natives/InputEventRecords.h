// player/events/natives/InputEventRecords.h
//
// What the touch and gesture input paths hand to the event builders: one
// record per touch point or gesture, coordinates in view twips.
#pragma once

#include <cstdint>
#include <memory>

namespace tvmplus {

struct TouchEventData {
    // Bits of flags.
    static constexpr uint8_t kPen = 0x1;
    static constexpr uint8_t kEraser = 0x2;
    static constexpr uint8_t kCanceled = 0x4;

    int32_t touchPointID = 0;
    bool isPrimaryTouchPoint = false;
    double x = 0;
    double y = 0;
    double sizeX = 0;
    double sizeY = 0;
    double pressure = 0;
    // When the platform saw the touch: wall-clock milliseconds since 1970.
    uint64_t time = 0;
    uint8_t flags = 0;
    // The tool buttons pressed, bit i for button i.
    uint8_t pressedButtons = 0;
    // Raw samples (x, y, value triples in view twips); the builder takes
    // them over and leaves the record without.
    std::unique_ptr<float[]> samples;
    uint32_t sampleCount = 0;
};

struct GestureEventData {
    // Bits of phases; one event is delivered per bit, in this order:
    // begin, update, end; "all" only alone.
    static constexpr uint32_t kUpdate = 0x1;
    static constexpr uint32_t kBegin = 0x2;
    static constexpr uint32_t kEnd = 0x4;
    static constexpr uint32_t kAll = 0x8;

    uint32_t phases = 0;
    // A pan, zoom, rotation or swipe: a TransformGestureEvent.
    bool isTransform = false;
    double x = 0;
    double y = 0;
    double tapX = 0;
    double tapY = 0;
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0;
    double offsetX = 0;
    double offsetY = 0;
    double velocity = 0;
};

} // namespace tvmplus
