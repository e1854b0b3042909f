// platform/ios/gameinput/CTGameInputControl.cpp
#include "platform/ios/gameinput/CTGameInputControl.h"

#include "platform/ios/gameinput/CTGameInputDevice.h"

#include <iterator>

namespace {

// The controls, by index: id, range. A device has the first numControls.
struct ControlRow {
    const char* id;
    double minValue;
    double maxValue;
};
// The row number is the control index everywhere: the device binds handlers and picks the negated
// controls by it, so reordering rows would mismatch ids and values.
constexpr ControlRow kControls[] = {
    { "Pause Button", 0, 1 },
    { "DirectionPad Up", -1, 0 },
    { "DirectionPad Down", 0, 1 },
    { "DirectionPad Left", -1, 0 },
    { "DirectionPad Right", 0, 1 },
    { "Button A", 0, 1 },
    { "Button X", 0, 1 },
    { "Button B", 0, 1 },
    { "Button Y", 0, 1 },
    { "Left Shoulder", 0, 1 },
    { "Right Shoulder", 0, 1 },
    { "Left Thumbstick X Axis", -1, 1 },
    { "Left Thumbstick Y Axis", -1, 1 },
    { "Right Thumbstick X Axis", -1, 1 },
    { "Right Thumbstick Y Axis", -1, 1 },
    { "Left Trigger", 0, 1 },
    { "Right Trigger", 0, 1 },
};

} // namespace

uint32_t CTGameInputDevice::controlCountOfProfile(int profile)
{
    static_assert(std::size(kControls) == 17);
    // The smaller counts are prefixes of the table: 11 stops after Right Shoulder (index 10),
    // before the sticks and triggers; 7 stops after Button X (index 6).
    return profile == 2 ? 17 : profile == 1 ? 11 : 7;
}

CTGameInputControl::CTGameInputControl(CTGameInputDevice* device, uint32_t index)
    : m_device(device)
    , m_index(index)
{
    if (index < std::size(kControls)) {
        m_id = kControls[index].id;
        m_minValue = kControls[index].minValue;
        m_maxValue = kControls[index].maxValue;
    }
}

void CTGameInputControl::report(double v)
{
    // Compared with the last report, not with m_value: reports of 1 then 0 between two passes
    // leave the control marked, and apply() returns true with value 0.
    if (v != m_current) {
        m_current = v;
        m_changed = true;
    }
    // Every report counts as news for the sample cache.
    m_device->markDirty();
}

bool CTGameInputControl::apply()
{
    // A change reported while disabled stays marked, so the first pass after enabling delivers it.
    if (!m_enabled || !m_changed)
        return false;
    m_changed = false;
    m_value = m_current;
    return true;
}
