// platform/ios/player/tests/HeadlessWindowTest.cpp: the device's names of
// the window options, a headless window that keeps only its size, and the
// pixel surfaces of its display under each render mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/player/HeadlessDisplay.h"
#include "platform/ios/player/HeadlessWindow.h"
#include "platform/ios/player/WindowInitOptionsData.h"
#include "render/bitmap/core/PixelSurface.h"

namespace {

std::string nameOf(WindowOption option, int32_t value)
{
    const char* name = windowOptionName(option, value);
    return name ? name : "null";
}

} // namespace

TEST(WindowOptions, EveryNameReadsBackAsSetAndOtherNamesAreRefused)
{
    struct Case {
        WindowOption option;
        const char* name;
        int32_t value; // -1: refused
    };
    const Case cases[] = {
        { WindowOption::Type, "normal", 0 },
        { WindowOption::Type, "lightweight", 1 },
        { WindowOption::Type, "utility", 2 },
        { WindowOption::Type, "modal", 3 },
        { WindowOption::Type, "Modal", -1 },
        { WindowOption::SystemChrome, "standard", 0 },
        { WindowOption::SystemChrome, "alternate", 1 },
        { WindowOption::SystemChrome, "utility", 2 },
        { WindowOption::SystemChrome, "none", 3 },
        { WindowOption::SystemChrome, "Standard", -1 },
        { WindowOption::RenderMode, "auto", 0 },
        { WindowOption::RenderMode, "cpu", 1 },
        { WindowOption::RenderMode, "gpu", 2 },
        { WindowOption::RenderMode, "direct", 3 },
        { WindowOption::RenderMode, "", -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t value = 77;
        EXPECT_EQ(windowOptionValue(c.option, c.name, value), c.value >= 0);
        EXPECT_EQ(value, c.value >= 0 ? c.value : 77) << "a refused name changes nothing";
        if (c.value >= 0) {
            EXPECT_EQ(nameOf(c.option, value), c.name);
        }
    }
    int32_t value = 0;
    EXPECT_FALSE(windowOptionValue(WindowOption::Type, nullptr, value));
    // Values no name stands for.
    EXPECT_EQ(nameOf(WindowOption::Type, 4), "null");
    EXPECT_EQ(nameOf(WindowOption::RenderMode, -1), "null");
    EXPECT_EQ(nameOf(WindowOption::SystemChrome, 9), "standard");
}

TEST(HeadlessWindow, KeepsItsSizeAndNoPosition)
{
    HeadlessWindow window(WindowInitOptionsData {}, 0);
    window.setSize(320, 240);
    const SRECT start { 0, 320, 0, 240 };
    window.setX(50);
    window.setY(-20);
    EXPECT_EQ(window.getBounds(), start) << "a move changes nothing";
    window.setWidth(100);
    EXPECT_EQ(window.getBounds(), (SRECT { 0, 100, 0, 240 }));
    window.setHeight(60);
    EXPECT_EQ(window.getBounds(), (SRECT { 0, 100, 0, 60 }));
    window.setBounds(SRECT { 10, 30, 5, 45 });
    EXPECT_EQ(window.getBounds(), (SRECT { 0, 20, 0, 40 }));
}

TEST(HeadlessDisplay, MakesMemorySurfacesExceptUnderTheGLRenderModes)
{
    for (const char* mode : { "cpu", "gpu", "direct" }) {
        SCOPED_TRACE(mode);
        CTAppDescriptor descriptor;
        descriptor.makeRoot("application").add("initialWindow").add("renderMode", mode);
        CTAppDescriptor::setActive(&descriptor);
        auto window = std::make_unique<HeadlessWindow>(WindowInitOptionsData {}, 0);
        window->setSize(64, 48);
        HeadlessDisplay display(std::move(window));
        EXPECT_EQ(display.getClientRect(), (SRECT { 0, 64, 0, 48 }));
        std::unique_ptr<PixelSurface> surface(
            display.createPixelSurface(16, 8, 2, PixelSurface::kCpuAccessible));
        EXPECT_EQ(surface != nullptr, std::string(mode) == "cpu");
        CTAppDescriptor::setActive(nullptr);
    }
}
