// platform/api/ScreenSource.h
//
// ScreenSource: what Screen's class object asks about the displays, as plain
// records in device pixels. DeviceScreenSource is the device's: one screen,
// the main screen, whose rectangles are the screen's bounds and the
// application frame in points times the display scale, flipped vertically
// against the key window (so a status bar at the top leaves its strip out at
// the bottom of the visible bounds), in single precision and truncated, as
// the device computes them.
#pragma once

#include "platform/ios/services/PlatformScreenRecord.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tvmplus {

using ScreenRecord = PlatformScreenRecord;

class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    virtual std::vector<ScreenRecord> getScreens() = 0;
    virtual std::optional<ScreenRecord> getMainScreen() = 0;
    // The screens meeting the ranges (min, max) of x and y.
    virtual std::vector<ScreenRecord> getScreensForRectangle(
        int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
        = 0;
};

// The device's geometry in points, and its display scale.
struct ScreenGeometry {
    struct Frame {
        float x = 0;
        float y = 0;
        float width = 0;
        float height = 0;
    };
    Frame screen;
    // The screen less the status bar.
    Frame applicationFrame;
    Frame keyWindow;
    float scale = 1;

    // The process's device (its key window, at the shell's display scale),
    // which runs the application full screen, without a status bar.
    static ScreenGeometry ofDevice();
    // A screen of width x height points whose top statusBar points are the
    // status bar's.
    static ScreenGeometry of(float width, float height, float scale, float statusBar = 0);
};

class DeviceScreenSource final : public ScreenSource {
public:
    // The geometry is read on every question: the key window may change.
    using GeometryReader = ScreenGeometry (*)();
    explicit DeviceScreenSource(GeometryReader reader = &ScreenGeometry::ofDevice)
        : m_reader(reader)
    {
    }

    std::vector<ScreenRecord> getScreens() override;
    std::optional<ScreenRecord> getMainScreen() override;
    std::vector<ScreenRecord> getScreensForRectangle(
        int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) override;

    static ScreenRecord recordOf(const ScreenGeometry& geometry);

private:
    GeometryReader m_reader;
};

} // namespace tvmplus
