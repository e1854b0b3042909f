// platform/ios/gameinput/CTGameInputDevice.h
//
// CTGameInputDevice: one connected controller and its controls (17 for an
// extended gamepad, 11 for a gamepad, 7 otherwise, in the fixed order of the
// control table), whether script code enabled it, and its sample cache: a
// ring of numSamples rows of one double per cached control, taken on each
// pass (sampleInterval 0), or on each tick of a player timer at the
// interval (above 0), while the device is enabled. A read writes the rows
// taken since the previous read, oldest first, and empties the cache.
//
// Invariant: m_sampleTimer is set exactly while a timer in the player's
// timers points back here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ios/gameinput/CTGameInputControl.h"
#include "platform/ios/gameinput/ScriptPeer.h"

class CorePlayer;
class GameController;
class SampleTimer;

// Where getCachedSamples writes: a byte array's length, position and
// writeDouble, in the array's byte order.
class CachedSamplesSink {
public:
    virtual ~CachedSamplesSink() = default;
    virtual uint32_t length() const = 0;
    virtual void setLength(uint32_t length) = 0;
    virtual void setPosition(uint32_t position) = 0;
    virtual void writeDouble(double value) = 0;
};

class CTGameInputDevice {
public:
    // player: whose timers sample at an interval; null samples per pass only.
    CTGameInputDevice(GameController& controller, uint64_t serial, CorePlayer* player = nullptr);
    ~CTGameInputDevice();
    CTGameInputDevice(const CTGameInputDevice&) = delete;
    CTGameInputDevice& operator=(const CTGameInputDevice&) = delete;

    static uint32_t controlCountOfProfile(int profile);

    CTGameInputControl* getControlAt(uint32_t index) const;
    uint32_t numControls() const { return uint32_t(m_controls.size()); }
    const std::string& id() const { return m_id; }
    const std::string& name() const { return m_name; }
    GameController* controller() const { return m_controller; }

    bool enabled() const { return m_enabled; }
    // Only while the device is added (announced and still connected).
    void setEnabled(bool enabled);
    bool isAdded() const { return m_added; }
    void setAdded(bool added) { m_added = added; }

    uint32_t sampleInterval() const { return m_sampleInterval; }
    // A negative value stores 0; the next start uses it.
    void setSampleInterval(int32_t milliseconds)
    {
        m_sampleInterval = milliseconds < 0 ? 0 : uint32_t(milliseconds);
    }
    // False, with nothing cached, unless the device is enabled and every id
    // names one of its controls. numSamples ≥ 1 and the buffer's size are
    // the caller's checks. With sampleInterval above 0 (and a player) a
    // timer at that interval takes the samples; a later change of the
    // interval waits for the next start.
    bool startCachingSamples(uint32_t numSamples, const std::vector<std::string>& ids);
    void stopCachingSamples();
    bool isCaching() const { return !m_sampledControls.empty(); }
    // The rows taken since the last read (at most numSamples), oldest first;
    // 0 when not caching or nothing changed since then.
    uint32_t getCachedSamples(CachedSamplesSink& sink, bool append);
    // Takes one row of every cached control's latest value.
    void takeSample();

    // The pass of an enabled device: changed controls take their values
    // (changed answers which did, in index order); then a sample when
    // sampling per pass.
    void update(std::vector<CTGameInputControl*>& changed);

    void markDirty() { m_dirty = true; }
    // The controller went away: its handlers are cut, the device disabled.
    void disconnect();

    // The script object (GameInputDevice) that stands for the device.
    ScriptPeer* scriptPeer() const { return m_scriptPeer.get(); }
    void setScriptPeer(std::unique_ptr<ScriptPeer> peer) { m_scriptPeer = std::move(peer); }

    SampleTimer* sampleTimer() const { return m_sampleTimer; }
    // The timer is going (the player deletes its timers).
    void forgetSampleTimer() { m_sampleTimer = nullptr; }

private:
    void bindHandlers();
    void startSampleTimer();
    void stopSampleTimer();

    std::vector<std::unique_ptr<CTGameInputControl>> m_controls;
    std::string m_id;
    std::string m_name;
    bool m_enabled = false;
    bool m_added = false;
    GameController* m_controller;
    int m_profile;
    std::vector<CTGameInputControl*> m_sampledControls;
    std::vector<double> m_sampleBuffer;
    uint32_t m_sampleCapacity = 0;
    uint32_t m_sampleInterval = 0;
    uint32_t m_sampleCount = 0;
    bool m_samplesEachPass = true;
    bool m_dirty = false;
    CorePlayer* m_player;
    SampleTimer* m_sampleTimer = nullptr;
    // Last: released first, while the controls it may reach still exist.
    std::unique_ptr<ScriptPeer> m_scriptPeer;
};
