// platform/ios/audio/AudioSession.h
//
// AudioSession: the process's keeper of the audio session for every audio
// device: initialised once with the interruption fan-out, the category and
// its options chosen from the mixer's playback mode and from whether a
// microphone records, the speaker override, route changes (headphones in
// or out) and the interruption listeners devices register. The system
// session behind it is this host's stand-in (SystemAudioSession), which
// counts and records the calls a device would make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace AudioSession {

using InterruptionListener = void (*)(void* clientData, uint32_t state);
using RouteChangePropertyListener = void (*)(void* clientData, int32_t property, int32_t reason);

constexpr int32_t kAlreadyInitialized = 0x696e6974; // 'init'
constexpr int32_t kRouteChangeProperty = 0x726f6368; // 'roch'
constexpr uint32_t kInterruptionBegan = 1;
constexpr uint32_t kInterruptionEnded = 0;

inline const char* const kCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline const char* const kCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";
inline const char* const kCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline const char* const kPortHeadphones = "AVAudioSessionPortHeadphones";
inline const char* const kPortBuiltInSpeaker = "AVAudioSessionPortBuiltInSpeaker";

// The module's state.
struct State {
    bool sessionInitialized = false;
    bool headphonesConnected = false;
    int32_t playbackMode = 0; // 0 media, 1 voice, 2 ambient
    bool speakerphoneForVoice = false;
    int32_t activeRecordingCount = 0;
    bool routeListenerInstalled = false;
};
State& state();

// The stand-in of the system's session: what initialisation answers, the
// route, and what was asked of it.
struct SystemAudioSession {
    int32_t initializeResult = 0;
    int initializeCalls = 0;
    std::string category;
    uint32_t options = 0;
    std::vector<std::string> outputPorts { kPortBuiltInSpeaker };
    // 0 none, 'spkr' the speaker.
    int32_t outputOverride = 0;
    int overrideCalls = 0;
    bool active = false;
    float systemVersion = 12.0f;
    // The hardware's rate and I/O slice, read by the voice-processing
    // devices, and the mode they ask for.
    double sampleRate = 44100.0;
    double ioBufferDuration = 0.02;
    std::string mode;
};
SystemAudioSession& system();

void initialize();
bool isHeadphoneRouteActive();
int setCategory(const std::string& category);
int applySpeakerOverride();
int32_t addRouteChangeListener();
// The route-change listener: reason 1 a device came, 2 one went. Every
// device listener registered below hears it first.
void onRouteChange(void* clientData, int32_t property, int32_t reason);
// A device's own listener of the session's route property.
void addRouteChangePropertyListener(RouteChangePropertyListener listener, void* clientData);
void removeRouteChangePropertyListener(RouteChangePropertyListener listener, void* clientData);
void addInterruptionListener(InterruptionListener listener, void* clientData);
void removeInterruptionListener(InterruptionListener listener, void* clientData);
void dispatchInterruption(void* clientData, uint32_t state);
// Activates the shared session (after an interruption ended).
void setActive(bool active);

} // namespace AudioSession
