// platform/ios/player/CTPlayer.h
//
// CTPlayer: the platform's player, the one kind of CorePlayer the
// application makes (through the globals' player factory). It answers the
// player's platform questions: its clock is the runtime's elapsed time
// unless a test clock replaces it; its frame timer is the application's own
// timer, so starting one does nothing and succeeds; it keeps running while
// inactive when its flag says so, and runs in the background when the
// application declares the background mode "audio" or "location"; it
// writes the run summary for run events 1 and 2; its localized texts are
// the table the shell loads.
//
// At construction it makes the main GL context the render configuration
// asks for: engine 3 an API 2 context, engine 4 API 3 or else API 2 (both
// switch the player to GPU render mode), anything else, or a refusal, an
// API 1 context and the software rendering level. The player holds it;
// display contexts hold references of their own.
//
// Its input: touch points and gestures (input modes 3, gesture selected
// while it is made), 11 touch points on a tablet and 5 on a phone, its own
// gesture list, no cursor, no toggled key, no physical keyboard and a
// virtual one.
#pragma once

#include "platform/ios/CTAppDescriptor.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CTTestClock;
class EAGLContext;

class CTPlayer : public CorePlayer {
public:
    CTPlayer(CTGlobals* globals, VHgc::GC* gc, void* startArgument);
    ~CTPlayer() override;

    // The factory the shell gives the globals.
    static CorePlayer* create(CTGlobals* globals, VHgc::GC* gc, void* startArgument);
    static void installFactory(CTGlobals& globals) { globals.setPlayerFactory(&CTPlayer::create); }

    int32_t clock() override;
    // A test clock replaces the elapsed-time clock while it is set.
    void setTestClock(CTTestClock* clock) { m_testClock = clock; }

    bool keepsRunningWhileInactive() override { return m_keepRunning; }
    // The device's motion sensors deliver no faster than this.
    uint32_t minimumSensorInterval() override { return 15; }
    void setKeepRunningWhileInactive(bool flag) { m_keepRunning = flag; }
    bool allowsBackgroundExecution() override;
    // The application's "UIBackgroundModes".
    void setBackgroundModes(std::vector<std::string> modes) { m_backgroundModes = std::move(modes); }
    const std::vector<std::string>& backgroundModes() const { return m_backgroundModes; }

    // The main GL context (null when none could be made) and the
    // rendering level it gave: 3 or 4 for a GPU context of that engine
    // type, 1 otherwise.
    // Display contexts keep a reference, so a context outlives the player
    // when a view still holds one.
    const std::shared_ptr<EAGLContext>& mainContext() const { return m_mainContext; }
    int32_t renderingLevel() const { return m_renderingLevel; }
    // Construction's step: (re)makes the main context for an engine type.
    // Public so that tests reach engine types no descriptor gives.
    void createMainContext(int32_t engineType);

    const CTAppDescriptor* applicationDescriptor() override { return &m_descriptor; }
    CTAppDescriptor& descriptor() { return m_descriptor; }

    bool startPlatformTimer(int32_t /*intervalMs*/, int32_t /*toleranceMs*/) override { return true; }
    void stopPlatformTimer() override { }
    int hostCommand(const char* /*command*/, const char* /*argument*/, bool /*flag*/) override { return 1; }
    void reportRunStatistics(int kind) override;
    // The device's GL context never keeps textures across its events.
    int32_t gpuContextState() override { return 4; }
    const char* localizedText(int id) override;
    void setLocalizedText(int id, const char* text) { m_localizedTexts[id] = text ? text : ""; }

    // A window navigation of an "http:" or "https:" URL is printed and
    // recorded for the shell, which shows it; any other is refused with one
    // line. No URL ever reaches a command line.
    struct Navigation {
        std::string url;
        std::string target;
        std::string data;
        std::string headers;
        int32_t method = 0;
    };
    void navigateWindow(URLRequest* request) override;
    static bool shellOpensURL(const char* url);
    const std::vector<Navigation>& navigations() const { return m_navigations; }

    // --- Input (CTPlayerInput.cpp) ----------------------------------------------------
    static constexpr uint32_t kSupportedInputModes = 3;
    // Also written into the platform's input-mode mask.
    uint32_t supportedInputModes() override;
    // 11 when the device is a tablet (its model names one), else 5.
    int32_t getMaxTouchPoints() override;
    void buildSupportedGestures() override;
    bool hasMouseCursor() override { return false; }
    bool isKeyToggled(int32_t /*keyCode*/) override { return false; }
    uint32_t physicalKeyboardFlags() override { return 0; }
    bool hasVirtualKeyboard() override { return true; }
    void setCursorVisible(bool /*visible*/) override { }

private:
    CTTestClock* m_testClock = nullptr;
    bool m_keepRunning = false;
    std::vector<std::string> m_backgroundModes;
    CTAppDescriptor m_descriptor;
    std::map<int, std::string> m_localizedTexts;
    std::vector<Navigation> m_navigations;
    int32_t m_renderingLevel = 1;
    std::shared_ptr<EAGLContext> m_mainContext;
};
