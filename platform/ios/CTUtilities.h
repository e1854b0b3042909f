// platform/ios/CTUtilities.h
//
// CTUtilities: the shell's small services. The display scale (whether the
// application gets the screen's high resolution), the process's interface
// orientation with its rotation notices, printable names of orientations
// and of the player's console message ids, an alert that may end the
// process, the stack and line helpers of the shell's lists and the order of
// touches by time.
//
// The high-resolution decision and the scale are made once per process,
// from the active descriptor and the device as they are on the first call.
// The stored orientation starts portrait (1) and changes only when the
// timer a will-rotate notice sets fires: the shell's one-shot timers run
// from runDueTimers, which the host calls on every turn of its loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CTAppDescriptor;

class CTUtilities {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr const char* kWillRotateNotification = "CTUtilitiesInterfaceWillRotateNotification";
    static constexpr const char* kDidRotateNotification = "CTUtilitiesInterfaceDidRotateNotification";
    // The delay of the shell's one-shot timers.
    static constexpr double kTimerDelaySeconds = 0.00025;

    // Whether the application is shown at the screen's scale: a "high"
    // display mode, turned around on a device the excluded list names
    // while the screen's scale is above 1.
    static bool isHighResSupported();
    // The screen's scale when high resolution is supported, else 1.0.
    static double scale();
    // The rule itself, for a descriptor, machine and screen scale.
    static bool highResFor(
        const CTAppDescriptor& descriptor, const std::string& machine, int32_t screenScale);

    static int32_t orientation();
    static bool orientationIsLandscape();
    // Posts the will-rotate notice and sets a timer that stores o and posts
    // the did-rotate notice; nothing when o is the stored orientation.
    static void interfaceWillRotateToOrientation(int32_t o);

    // Notices by name; the token removes the observer.
    using Observer = std::function<void(const char* name)>;
    static int addObserver(Observer observer);
    static void removeObserver(int token);
    // Tells every observer of the notice name.
    static void postNotice(const char* name);
    // The application moved to the background (posted by its delegate).
    static constexpr const char* kDidEnterBackgroundNotification
        = "UIApplicationDidEnterBackgroundNotification";

    // Fires the one-shot timers due at now, in the order they were set.
    static void runDueTimers(Clock::time_point now = Clock::now());
    static bool hasPendingTimers();

    static const char* stringForDeviceOrientation(int32_t value);
    static const char* stringForInterfaceOrientation(int32_t value);
    static const char* stringForLocalizedId(int32_t id);

    // Logs the alert (its title and message, with its one "Thanks" button);
    // a fatal one ends the process with status 1 when its timer fires.
    static void errorWithTitle(const std::string& title, const std::string& message, bool fatal);
    // Where alerts are shown; standard error unless set (null restores it).
    static void setAlertSink(std::function<void(const std::string& line)> sink);
    // Ends the process with status.
    [[noreturn]] static void exit(int status);

    // Tracing by the player's console: nothing on this shell.
    static void setTracer(void*) { }
    static void setTracerDisabled(bool) { }

    // The parts of text between "\n", the empty ones left out, in order.
    static std::vector<std::string> linesInString(const std::string& text);
    // linesInString of the file name under the bundle folder; empty when it
    // cannot be read.
    static std::vector<std::string> linesInBundleFile(const std::string& bundlePath, const std::string& name);
    // The low 32 bits of each reference as "%08x ". The text holds at most
    // kHexStringLimit characters: what does not fit is cut (and said on
    // standard error), whole entries only.
    static constexpr size_t kHexStringLimit = 127;
    static std::string hexString(const std::vector<const void*>& objects);

    // Lets the process's decisions be made again: for tests only.
    static void resetForTesting();
};

// 1 when a is later than b, -1 when earlier, 0 when equal: how the stage
// view sorts touches.
int compareTouchesByTimestamp(double aTimestamp, double bTimestamp);
template <typename Touch> int compareTouchesByTimestamp(const Touch& a, const Touch& b, void* = nullptr)
{
    return compareTouchesByTimestamp(double(a.timestamp), double(b.timestamp));
}

// The shell's lists used as stacks.
template <typename T> void pushObject(std::vector<T>& list, T object)
{
    list.push_back(std::move(object));
}
// The last element, or null for an empty list.
template <typename T> T* topObject(std::vector<T>& list)
{
    return list.empty() ? nullptr : &list.back();
}
// The last element, taken off; nothing for an empty list.
template <typename T> std::optional<T> popRetainedObject(std::vector<T>& list)
{
    if (list.empty())
        return std::nullopt;
    T top = std::move(list.back());
    list.pop_back();
    return top;
}
