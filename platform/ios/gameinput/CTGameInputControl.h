// platform/ios/gameinput/CTGameInputControl.h
//
// CTGameInputControl: one control of a device. current is the latest value
// the controller reported; value is what script code sees, updated from
// current by the frame's game-input pass while the device is enabled.
#pragma once

#include "platform/ios/gameinput/ScriptPeer.h"

#include <cstdint>
#include <memory>
#include <string>

class CTGameInputDevice;

class CTGameInputControl {
public:
    CTGameInputControl(CTGameInputDevice* device, uint32_t index);

    double value() const { return m_value; }
    double current() const { return m_current; }
    double minValue() const { return m_minValue; }
    double maxValue() const { return m_maxValue; }
    CTGameInputDevice* device() const { return m_device; }
    const std::string& id() const { return m_id; }
    uint32_t index() const { return m_index; }

    // The controller reported v for this control (already signed as the
    // table says); a value that differs from current marks it changed.
    void report(double v);
    // The pass: a changed control of an enabled device takes current as its
    // value. Answers whether it changed.
    bool apply();
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    // The script object (GameInputControl) that stands for the control,
    // made on script code's first request.
    ScriptPeer* scriptPeer() const { return m_scriptPeer.get(); }
    void setScriptPeer(std::unique_ptr<ScriptPeer> peer) { m_scriptPeer = std::move(peer); }

private:
    CTGameInputDevice* m_device;
    uint32_t m_index;
    double m_value = 0;
    double m_current = 0;
    double m_minValue = 0;
    double m_maxValue = 1;
    bool m_changed = false;
    bool m_enabled = false;
    std::string m_id;
    std::unique_ptr<ScriptPeer> m_scriptPeer;
};
