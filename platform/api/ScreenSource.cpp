// platform/api/ScreenSource.cpp
#include "platform/api/ScreenSource.h"

#include "platform/ios/CTUtilities.h"
#include "platform/ios/PlatformCapabilities.h"

namespace tvmplus {

namespace screensource {

constexpr int32_t kColorDepth = 32;

// A frame scaled to pixels and flipped against the key window's height
// (already in pixels), all in single precision.
ScreenRecord::Box flipped(const ScreenGeometry::Frame& frame, float scale, float keyHeight)
{
    const float x = frame.x * scale;
    const float y = frame.y * scale;
    const float width = frame.width * scale;
    const float height = frame.height * scale;
    ScreenRecord::Box box;
    box.xmin = int32_t(x);
    box.xmax = int32_t(x + width);
    box.ymin = int32_t(keyHeight - (y + height));
    box.ymax = int32_t(keyHeight - y);
    return box;
}

} // namespace screensource

ScreenGeometry ScreenGeometry::of(float width, float height, float scale, float statusBar)
{
    ScreenGeometry geometry;
    geometry.screen = { 0, 0, width, height };
    geometry.applicationFrame = { 0, statusBar, width, height - statusBar };
    geometry.keyWindow = geometry.screen;
    geometry.scale = scale;
    return geometry;
}

ScreenGeometry ScreenGeometry::ofDevice()
{
    const DeviceDescription device = PlatformCapabilities::device();
    return of(float(device.windowWidth), float(device.windowHeight), float(CTUtilities::scale()));
}

ScreenRecord DeviceScreenSource::recordOf(const ScreenGeometry& geometry)
{
    const float keyHeight = (geometry.keyWindow.y + geometry.keyWindow.height) * geometry.scale;
    // Made on the system heap as the device's screen helpers make it (an
    // allocation that cannot be met ends in the heap's abort, never in a
    // null record); the source answers a copy and frees the record.
    PlatformScreenRecord* made
        = makePlatformScreenRecord(screensource::flipped(geometry.screen, geometry.scale, keyHeight),
            screensource::flipped(geometry.applicationFrame, geometry.scale, keyHeight),
            screensource::kColorDepth);
    const ScreenRecord record = *made;
    releasePlatformScreenRecord(made);
    return record;
}

std::optional<ScreenRecord> DeviceScreenSource::getMainScreen()
{
    return recordOf(m_reader());
}

std::vector<ScreenRecord> DeviceScreenSource::getScreens()
{
    return { recordOf(m_reader()) };
}

std::vector<ScreenRecord> DeviceScreenSource::getScreensForRectangle(
    int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
{
    // Back in the key window's points, unscaled: the ranges are compared as
    // points although the records are pixels.
    const ScreenGeometry geometry = m_reader();
    const ScreenGeometry::Frame& key = geometry.keyWindow;
    const float x = float(xmin);
    const float y = (key.y + key.height) - float(ymax);
    const float width = float(xmax - xmin);
    const float height = float(ymax - ymin);
    const bool meets
        = x < key.x + key.width && key.x < x + width && y < key.y + key.height && key.y < y + height;
    if (!meets)
        return {};
    return { recordOf(geometry) };
}

} // namespace tvmplus
