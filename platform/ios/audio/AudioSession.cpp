// platform/ios/audio/AudioSession.cpp
#include "platform/ios/audio/AudioSession.h"

#include <algorithm>

namespace AudioSession {

namespace {

constexpr int32_t kSpeaker = 0x73706b72; // 'spkr'
// Bits of one option mask, joined with OR: mixing with the speaker default is 1 | 8 = 9.
constexpr uint32_t kMixWithOthers = 1;
constexpr uint32_t kAllowBluetooth = 4;
constexpr uint32_t kDefaultToSpeaker = 8;
constexpr uint32_t kAllowBluetoothA2DP = 32;

struct Registration {
    InterruptionListener listener;
    void* clientData;
};

struct PropertyRegistration {
    RouteChangePropertyListener listener;
    void* clientData;
};

// Never destroyed, as the interruption listeners below.
std::vector<PropertyRegistration>& propertyListeners()
{
    // Built on first use, so a device may register during static initialisation in another source
    // file.
    static auto* all = new std::vector<PropertyRegistration>();
    return *all;
}

// Never destroyed: a player that ends while the program exits (a static
// session) still takes its mixer's listener off the list.
std::vector<Registration>& listeners()
{
    static auto* registered = new std::vector<Registration>;
    return *registered;
}

// The system calls: category, then options for it. The stand-in accepts
// every category and option set.
bool systemSetCategory(const std::string& category)
{
    system().category = category;
    return true;
}

// The options replace the earlier mask rather than add to it, so the last call decides what holds.
bool systemSetCategory(const std::string& category, uint32_t options)
{
    system().category = category;
    system().options = options;
    return true;
}

// Points into the port list, so the result holds only until the list changes; null when there is
// no output.
const std::string* firstOutput()
{
    const auto& ports = system().outputPorts;
    return ports.empty() ? nullptr : &ports.front();
}

void overrideOutput(int32_t to)
{
    ++system().overrideCalls;
    system().outputOverride = to;
}

} // namespace

State& state()
{
    static State s;
    return s;
}

SystemAudioSession& system()
{
    static SystemAudioSession session;
    return session;
}

// Runs its body until the system session answers 0 or already initialised; after any other answer
// the flag stays false and a later call tries again.
void initialize()
{
    State& s = state();
    if (s.sessionInitialized)
        return;
    ++system().initializeCalls;
    const int32_t result = system().initializeResult;
    if (result != 0 && result != kAlreadyInitialized)
        return;
    s.sessionInitialized = true;
    if (isHeadphoneRouteActive())
        s.headphonesConnected = true;
    // Order matters: with no recording counted, the second call leaves playback as the category in
    // force.
    setCategory(kCategoryPlayAndRecord);
    setCategory(kCategoryPlayback);
}

// Looks at every output port, whereas the speaker override looks at the first one only.
bool isHeadphoneRouteActive()
{
    const auto& ports = system().outputPorts;
    return std::find(ports.begin(), ports.end(), kPortHeadphones) != ports.end();
}

int setCategory(const std::string& category)
{
    // While a microphone records, the category and its options stay as they are, and only the
    // speaker override is worked out again.
    if (state().activeRecordingCount > 0) {
        applySpeakerOverride();
        return 0;
    }
    if (!systemSetCategory(category))
        return 1;
    const bool playAndRecord = category == kCategoryPlayAndRecord;
    if (playAndRecord || category == kCategoryPlayback) {
        // Playback stops here with mask 9. Play-and-record goes on: at system version 12 its mask
        // passes through 9 and 5 and ends as 33.
        const bool set = systemSetCategory(category, kMixWithOthers | kDefaultToSpeaker);
        if (set && !playAndRecord)
            return 1;
    }
    bool decisive = systemSetCategory(category, kMixWithOthers | kAllowBluetooth);
    if (system().systemVersion >= 10)
        decisive = systemSetCategory(category, kMixWithOthers | kAllowBluetoothA2DP);
    if (decisive)
        return 1;
    applySpeakerOverride();
    return 0;
}

// Compares the wanted route with the first output port and asks for an override only when they
// differ. Changes to the mode, the recording count or the headphone flag take effect only when
// this runs again.
int applySpeakerOverride()
{
    const State& s = state();
    const std::string* output = firstOutput();
    const bool onSpeaker = output && *output == kPortBuiltInSpeaker;
    bool speaker;
    switch (s.playbackMode) {
    case 0:
    case 2:
        // Modes 0 and 2 leave the route alone unless something records. With one recording, no
        // headphones and another port in front, the speaker is asked for.
        if (s.activeRecordingCount < 1)
            return 0;
        speaker = !s.headphonesConnected;
        break;
    case 1:
        speaker = s.speakerphoneForVoice;
        break;
    default:
        return 0;
    }
    if (speaker) {
        if (!onSpeaker)
            overrideOutput(kSpeaker);
    } else if (onSpeaker && !s.speakerphoneForVoice) {
        // Zero lifts the override, and only when the speaker is in front and speakerphone is off.
        overrideOutput(0);
    }
    return 0;
}

int32_t addRouteChangeListener()
{
    state().routeListenerInstalled = true;
    return 0;
}

void onRouteChange(void*, int32_t property, int32_t reason)
{
    // The devices' own listeners hear every change; a listener may remove
    // itself: walk a copy.
    const std::vector<PropertyRegistration> now = propertyListeners();
    for (const PropertyRegistration& r : now)
        r.listener(r.clientData, property, reason);
    // Registered listeners have heard the change by now, whatever the property; only a route
    // change goes on to touch the headphone flag.
    if (property != kRouteChangeProperty)
        return;
    if (reason == 2)
        state().headphonesConnected = false;
    else if (reason == 1)
        state().headphonesConnected = true;
    else
        return;
    // Runs after the flag is updated, since in modes 0 and 2 the choice of speaker reads it.
    applySpeakerOverride();
}

void addRouteChangePropertyListener(RouteChangePropertyListener listener, void* clientData)
{
    if (listener)
        propertyListeners().push_back({ listener, clientData });
}

void removeRouteChangePropertyListener(RouteChangePropertyListener listener, void* clientData)
{
    // Drops every entry with this pair, so one call undoes repeated registrations.
    std::erase_if(propertyListeners(),
        [&](const PropertyRegistration& r) { return r.listener == listener && r.clientData == clientData; });
}

void addInterruptionListener(InterruptionListener listener, void* clientData)
{
    listeners().push_back({ listener, clientData });
}

void removeInterruptionListener(InterruptionListener listener, void* clientData)
{
    auto& all = listeners();
    // Takes off only the first match: a pair registered twice needs two removals.
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it->listener == listener && it->clientData == clientData) {
            all.erase(it);
            return;
        }
}

void dispatchInterruption(void*, uint32_t interruption)
{
    // A listener may remove itself: walk a copy.
    const std::vector<Registration> now = listeners();
    // A listener taken off during this walk is still called from the copy, so its clientData must
    // stay valid until the walk ends.
    for (const Registration& r : now)
        if (r.listener)
            r.listener(r.clientData, interruption);
}

void setActive(bool active)
{
    system().active = active;
}

} // namespace AudioSession
