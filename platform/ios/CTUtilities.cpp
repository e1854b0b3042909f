// platform/ios/CTUtilities.cpp
#include "platform/ios/CTUtilities.h"

#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/PlatformCapabilities.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

namespace ctutilities {

// The included list is expanded through the macro into one string per entry. Its order matters:
// ids start at 1, so the first entry is id 1, and an entry put in the middle shifts the ids behind
// it.
const char* const kConsoleMessageIds[] = {
#define CONSOLE_MESSAGE_ID(name) name,
#include "platform/ios/ConsoleMessageIds.inc"
#undef CONSOLE_MESSAGE_ID
};

const char* const kDeviceOrientations[] = { "UIDeviceOrientationUnknown", "UIDeviceOrientationPortrait",
    "UIDeviceOrientationPortraitUpsideDown", "UIDeviceOrientationLandscapeLeft",
    "UIDeviceOrientationLandscapeRight", "UIDeviceOrientationFaceUp", "UIDeviceOrientationFaceDown" };

// Starts at value 1, unlike the device list, which starts at 0. The landscape names are also the
// other way round: 3 is LandscapeRight here but LandscapeLeft for a device, as in UIKit.
const char* const kInterfaceOrientations[]
    = { "UIInterfaceOrientationPortrait", "UIInterfaceOrientationPortraitUpsideDown",
          "UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft" };

struct Timer {
    CTUtilities::Clock::time_point due;
    std::function<void()> fire;
};

// The process's values. Observers and timers run without the lock held, so
// that they may post and set timers of their own.
struct State {
    // Recursive because scale holds it while calling isHighResSupported, which takes it again; a
    // plain mutex would deadlock there.
    std::recursive_mutex lock;
    int32_t orientation = 1;
    // Tells whether highRes holds a decision yet; scaleComputed does the same for scale. Without
    // the flag a decided false could not be told from an undecided one.
    bool highResComputed = false;
    bool highRes = false;
    bool scaleComputed = false;
    double scale = 1.0;
    int nextToken = 1;
    std::map<int, CTUtilities::Observer> observers;
    std::vector<Timer> timers;
    std::function<void(const std::string&)> alertSink;
};

State& state()
{
    // Never deleted, so code that runs while the process's static objects are destroyed can still
    // use the observers and timers.
    static State* const made = new State();
    return *made;
}

void post(const char* name)
{
    // The observers are copied under the lock and called after it is released, in the order of
    // their tokens. One that is removed during the round is still called in it, and one that is
    // added waits for the next notice.
    std::vector<CTUtilities::Observer> observers;
    {
        std::lock_guard hold(state().lock);
        for (const auto& [token, observer] : state().observers)
            observers.push_back(observer);
    }
    for (const CTUtilities::Observer& observer : observers)
        observer(name);
}

void schedule(std::function<void()> fire)
{
    const auto delay = std::chrono::duration_cast<CTUtilities::Clock::duration>(
        std::chrono::duration<double>(CTUtilities::kTimerDelaySeconds));
    std::lock_guard hold(state().lock);
    // The clock is read under the lock and each timer gets the same delay, so the list is ordered
    // by due time as well as by the order of setting.
    state().timers.push_back(Timer { CTUtilities::Clock::now() + delay, std::move(fire) });
}

} // namespace ctutilities

using ctutilities::state;

// Works from its arguments alone and stores nothing. On a listed device with a screen scale of 2,
// "high" gives false and any other mode gives true; with a scale of 1 the list has no effect.
bool CTUtilities::highResFor(
    const CTAppDescriptor& descriptor, const std::string& machine, int32_t screenScale)
{
    bool result = descriptor.displayMode() == "high";
    const std::optional<std::string> excluded = descriptor.displayModeExcludedDevices();
    if (excluded && screenScale > 1 && CTAppDescriptor::deviceListNames(*excluded, machine))
        result = !result;
    return result;
}

bool CTUtilities::isHighResSupported()
{
    std::lock_guard hold(state().lock);
    if (!state().highResComputed) {
        const DeviceDescription device = PlatformCapabilities::device();
        state().highRes = highResFor(CTAppDescriptor::activeDescriptor(), device.model, device.screenScale);
        state().highResComputed = true;
    }
    return state().highRes;
}

double CTUtilities::scale()
{
    std::lock_guard hold(state().lock);
    if (!state().scaleComputed) {
        state().scale = isHighResSupported() ? double(PlatformCapabilities::device().screenScale) : 1.0;
        state().scaleComputed = true;
    }
    return state().scale;
}

int32_t CTUtilities::orientation()
{
    std::lock_guard hold(state().lock);
    return state().orientation;
}

bool CTUtilities::orientationIsLandscape()
{
    const int32_t o = orientation();
    return o == 3 || o == 4;
}

// Observers of the first notice still read the old orientation, since the new one is stored only
// when the timer fires. It is in place before the second notice goes out.
void CTUtilities::interfaceWillRotateToOrientation(int32_t o)
{
    if (o == orientation())
        return;
    ctutilities::post(kWillRotateNotification);
    ctutilities::schedule([o] {
        {
            // The inner block releases the lock before the notice is posted, so that no observer
            // runs while this thread holds it.
            std::lock_guard hold(state().lock);
            state().orientation = o;
        }
        ctutilities::post(kDidRotateNotification);
    });
}

int CTUtilities::addObserver(Observer observer)
{
    std::lock_guard hold(state().lock);
    // Tokens start at 1 and are not handed out again after a removal, so removing with an old
    // token cannot hit a newer observer.
    const int token = state().nextToken++;
    state().observers.emplace(token, std::move(observer));
    return token;
}

void CTUtilities::postNotice(const char* name)
{
    ctutilities::post(name);
}

void CTUtilities::removeObserver(int token)
{
    std::lock_guard hold(state().lock);
    state().observers.erase(token);
}

// Takes one due timer at a time off the list, releases the lock and fires it, then searches again
// from the start, because the fired function may have changed the list. Since now stays fixed, a
// timer set meanwhile is due later than a now taken at the call and waits for a later call.
void CTUtilities::runDueTimers(Clock::time_point now)
{
    for (;;) {
        std::function<void()> fire;
        {
            std::lock_guard hold(state().lock);
            auto& timers = state().timers;
            for (auto it = timers.begin(); it != timers.end(); ++it) {
                if (it->due <= now) {
                    // Moved out and erased before it is called, so a timer cannot fire twice, even
                    // if its function calls runDueTimers itself.
                    fire = std::move(it->fire);
                    timers.erase(it);
                    break;
                }
            }
        }
        if (!fire)
            return;
        fire();
    }
}

bool CTUtilities::hasPendingTimers()
{
    std::lock_guard hold(state().lock);
    return !state().timers.empty();
}

const char* CTUtilities::stringForDeviceOrientation(int32_t value)
{
    return value >= 0 && value < int32_t(std::size(ctutilities::kDeviceOrientations))
        ? ctutilities::kDeviceOrientations[value]
        : "UIDeviceOrientation<?>";
}

const char* CTUtilities::stringForInterfaceOrientation(int32_t value)
{
    return value >= 1 && value <= int32_t(std::size(ctutilities::kInterfaceOrientations))
        ? ctutilities::kInterfaceOrientations[value - 1]
        : "UIInterfaceOrientation<?>";
}

const char* CTUtilities::stringForLocalizedId(int32_t id)
{
    return id >= 1 && id <= int32_t(std::size(ctutilities::kConsoleMessageIds))
        ? ctutilities::kConsoleMessageIds[id - 1]
        : "IDS_<?>";
}

// A fatal alert does not end the process here: the call returns, and the caller goes on until
// runDueTimers reaches the exit timer. The sink is copied so that it runs without the lock and may
// itself set another sink.
void CTUtilities::errorWithTitle(const std::string& title, const std::string& message, bool fatal)
{
    const std::string line = "alert: " + title + ": " + message + " [Thanks]";
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard hold(state().lock);
        sink = state().alertSink;
    }
    if (sink)
        sink(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
    // The process ends right after the alert was put up.
    if (fatal)
        ctutilities::schedule([] { CTUtilities::exit(1); });
}

void CTUtilities::setAlertSink(std::function<void(const std::string& line)> sink)
{
    std::lock_guard hold(state().lock);
    state().alertSink = std::move(sink);
}

void CTUtilities::exit(int status)
{
    std::fflush(nullptr);
    std::exit(status);
}

std::vector<std::string> CTUtilities::linesInString(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // start may equal the size, as after a final "\n"; the search then finds nothing and the empty
    // rest is dropped. "a\n\nb" gives "a" and "b".
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> CTUtilities::linesInBundleFile(
    const std::string& bundlePath, const std::string& name)
{
    // Opened as binary so that the bytes arrive unchanged; lines are split at "\n" alone, so a
    // "\r" before it stays in the line.
    std::ifstream file(bundlePath + "/" + name, std::ios::binary);
    if (!file)
        return {};
    std::ostringstream text;
    text << file.rdbuf();
    return linesInString(text.str());
}

std::string CTUtilities::hexString(const std::vector<const void*>& objects)
{
    std::string text;
    for (const void* object : objects) {
        char entry[16];
        // Eight digits, a blank and the terminator take 10 of the 16 bytes. The cast keeps the low
        // 32 bits, so two 64-bit addresses can print alike.
        std::snprintf(entry, sizeof entry, "%08" PRIx32 " ", uint32_t(reinterpret_cast<uintptr_t>(object)));
        // A list too long for the text is cut, not the process ended.
        if (text.size() + 9 > kHexStringLimit) {
            std::fprintf(stderr, "NSArray.hexString overflow\n");
            break;
        }
        text += entry;
    }
    return text;
}

// Clearing the two flags is enough to have highRes and scale worked out again. Observers, the
// token counter and the alert sink are kept.
void CTUtilities::resetForTesting()
{
    std::lock_guard hold(state().lock);
    state().orientation = 1;
    state().highResComputed = false;
    state().scaleComputed = false;
    state().timers.clear();
}

// Compares instead of subtracting, because a difference cut to int would make 10.2 and 10.7 equal.
int compareTouchesByTimestamp(double aTimestamp, double bTimestamp)
{
    if (aTimestamp > bTimestamp)
        return 1;
    if (aTimestamp < bTimestamp)
        return -1;
    return 0;
}
