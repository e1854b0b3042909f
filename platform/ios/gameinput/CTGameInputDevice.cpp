// platform/ios/gameinput/CTGameInputDevice.cpp
#include "platform/ios/gameinput/CTGameInputDevice.h"

#include "platform/ios/gameinput/GameController.h"
#include "platform/ios/gameinput/SampleTimer.h"
#include "player/core/CorePlayer.h"
#include "player/core/IntervalMgr.h"

#include <algorithm>

namespace {

// The controller's name as the device shows it: one byte per character,
// controls become spaces, what is past ASCII '?', and '/' a '-'.
std::string printableName(const std::string& vendorName)
{
    std::string name = vendorName.empty() ? std::string("MFi Device") : vendorName;
    for (char& c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32)
            c = ' ';
        else if (b > 126)
            c = '?';
        else if (c == '/')
            c = '-';
    }
    return name;
}

// Up and left report pressed downwards, the sticks' Y axes upwards: the
// signs that make every control's range the table's.
bool reportsNegated(uint32_t index)
{
    return index == 1 || index == 3 || index == 12 || index == 14;
}

} // namespace

CTGameInputDevice::CTGameInputDevice(GameController& controller, uint64_t serial, CorePlayer* player)
    : m_name(printableName(controller.vendorName()))
    , m_controller(&controller)
    , m_profile(controller.profile())
    , m_player(player)
{
    m_id = m_name + "_" + std::to_string(serial);
    const uint32_t count = controlCountOfProfile(m_profile);
    for (uint32_t i = 0; i < count; ++i)
        m_controls.push_back(std::make_unique<CTGameInputControl>(this, i));
    bindHandlers();
}

CTGameInputDevice::~CTGameInputDevice()
{
    stopCachingSamples();
    disconnect();
    m_scriptPeer.reset();
}

void CTGameInputDevice::bindHandlers()
{
    GameController& controller = *m_controller;
    CTGameInputControl* pause = m_controls[0].get();
    controller.setControllerPausedHandler([pause] { pause->report(1.0); });
    // A profile-0 device has only its pause control.
    if (m_profile == 0)
        return;
    for (uint32_t i = 1; i < m_controls.size(); ++i) {
        if (!controller.hasElement(int(i)))
            continue;
        CTGameInputControl* control = m_controls[i].get();
        const bool negated = reportsNegated(i);
        controller.setValueChangedHandler(
            int(i), [control, negated](double v) { control->report(negated ? -v : v); });
    }
}

void CTGameInputDevice::disconnect()
{
    if (!m_controller)
        return;
    for (uint32_t i = 1; i < m_controls.size(); ++i)
        m_controller->setValueChangedHandler(int(i), nullptr);
    m_controller->setControllerPausedHandler(nullptr);
    setEnabled(false);
    m_added = false;
    m_controller = nullptr;
}

CTGameInputControl* CTGameInputDevice::getControlAt(uint32_t index) const
{
    return index < m_controls.size() ? m_controls[index].get() : nullptr;
}

void CTGameInputDevice::setEnabled(bool enabled)
{
    if (!m_added && enabled)
        return;
    m_enabled = enabled;
    for (auto& control : m_controls)
        control->setEnabled(enabled);
}

bool CTGameInputDevice::startCachingSamples(uint32_t numSamples, const std::vector<std::string>& ids)
{
    // 1. Only an enabled device caches samples.
    if (!m_enabled)
        return false;
    // 2. Any caching in progress stops first.
    stopCachingSamples();
    // 3. An id given twice gives two columns.
    std::vector<CTGameInputControl*> cached;
    for (const std::string& id : ids) {
        auto found = std::find_if(
            m_controls.begin(), m_controls.end(), [&](const auto& control) { return control->id() == id; });
        if (found == m_controls.end())
            return false;
        cached.push_back(found->get());
    }
    if (cached.empty() || numSamples == 0)
        return false;
    // 4. The caller keeps numSamples × ids × 8 within 32000 bytes.
    m_sampledControls = std::move(cached);
    m_sampleCapacity = numSamples;
    m_sampleBuffer.assign(uint64_t(numSamples) * m_sampledControls.size(), 0.0);
    m_sampleCount = 0;
    // The interval in force now decides for the whole run.
    m_samplesEachPass = m_sampleInterval == 0;
    if (!m_samplesEachPass)
        startSampleTimer();
    return true;
}

void CTGameInputDevice::startSampleTimer()
{
    IntervalMgr* timers = m_player ? m_player->intervals() : nullptr;
    if (!timers)
        return;
    auto* timer = new SampleTimer(this, m_player, double(m_sampleInterval));
    m_sampleTimer = timer;
    int32_t id = 0;
    if (!timers->addTimer(timer, id)) // the timer is deleted, and forgot us
        m_sampleTimer = nullptr;
}

void CTGameInputDevice::stopSampleTimer()
{
    if (m_sampleTimer)
        m_sampleTimer->detach();
    m_sampleTimer = nullptr;
}

void CTGameInputDevice::stopCachingSamples()
{
    stopSampleTimer();
    m_sampledControls.clear();
    m_sampleBuffer.clear();
    m_sampleCapacity = 0;
    m_sampleCount = 0;
}

void CTGameInputDevice::takeSample()
{
    if (!isCaching())
        return;
    const size_t stride = m_sampledControls.size();
    size_t row = m_sampleCount;
    if (m_sampleCount >= m_sampleCapacity) {
        // Full: the oldest row goes, the others move up one.
        std::move(m_sampleBuffer.begin() + stride, m_sampleBuffer.end(), m_sampleBuffer.begin());
        row = m_sampleCapacity - 1;
    }
    for (size_t column = 0; column < stride; ++column)
        m_sampleBuffer[row * stride + column] = m_sampledControls[column]->current();
    // Counts on past the capacity.
    ++m_sampleCount;
}

uint32_t CTGameInputDevice::getCachedSamples(CachedSamplesSink& sink, bool append)
{
    // 1. Nothing is cached unless caching is on.
    if (!isCaching())
        return 0;
    // 2. Where the rows go: after what the sink holds, or over it.
    const uint32_t start = append ? sink.length() : 0;
    if (!append)
        sink.setLength(0);
    // 3. The rows stay for a later read.
    if (!m_dirty)
        return 0;
    // 4. Write the cached rows as doubles.
    const uint32_t rows = std::min(m_sampleCapacity, m_sampleCount);
    m_sampleCount = 0;
    sink.setPosition(start);
    const size_t values = size_t(rows) * m_sampledControls.size();
    for (size_t i = 0; i < values; ++i)
        sink.writeDouble(m_sampleBuffer[i]);
    sink.setPosition(start);
    // 5. Clear the buffer for the next rows.
    std::fill(m_sampleBuffer.begin(), m_sampleBuffer.end(), 0.0);
    m_dirty = false;
    return rows;
}

void CTGameInputDevice::update(std::vector<CTGameInputControl*>& changed)
{
    for (auto& control : m_controls)
        if (control->apply())
            changed.push_back(control.get());
    if (isCaching() && m_samplesEachPass)
        takeSample();
}
