// media/capture/MicrophoneInstance.cpp
#include "media/capture/MicrophoneInstance.h"

#include <algorithm>
#include <set>

#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScriptAtom.h"
#include "media/capture/LegacyCaptureNatives.h"
#include "media/capture/MicrophoneDeviceList.h"
#include "media/sound/StreamAudioPlayer.h"
#include "media/stream/netstream/NetStream.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/platform/PlayerSettings.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"

namespace {

constexpr size_t kLoopBackQueueLimit = 64;
// About four seconds of sound at the smallest blocks: a main thread that
// stalls longer loses the oldest.
constexpr size_t kPublishQueueLimit = 256;

// Every live manager, so that a mode change of the shared input reaches
// every player.
std::mutex g_microphoneManagersLock;
std::set<MicrophoneInstanceManager*> g_microphoneManagers;

} // namespace

MicrophoneInstance::MicrophoneInstance(
    CorePlayer* player, CoreMicrophone* device, bool isDefault, const void* domain)
    : VHgc::GCRoot(player->gc(), nullptr, 0)
    , m_player(player)
    , m_device(device)
    , m_legacyRoot(player->gc(), &m_legacyMicrophone, sizeof(m_legacyMicrophone))
    , m_isDefault(isDefault)
    , m_domain(domain)
    , m_refs(1, nullptr)
{
    permissionType = PermissionManager::Microphone;
    m_legacyMicrophone = legacycapture::makeMicrophoneObject(player, this);
    refsChanged();
    m_device->addSink(this);
}

MicrophoneInstance::~MicrophoneInstance()
{
    PermissionManager::getInstance().cancel(this);
    // No consumer is left: the device's thread stops unless another
    // instance needs it.
    m_loopBack = false;
    m_wantsSampleData = false;
    // The streams that published it keep no pointer to it.
    for (NetStream* stream : m_subscribers)
        stream->publishSourceGone(this);
    m_subscribers.clear();
    m_subscriberCount = 0;
    m_device->removeSink(this);
    m_device->updateThread(false);
    legacycapture::releaseCaptureObject(m_legacyMicrophone);
    m_legacyMicrophone = nullptr;
    m_refs.clear();
    setMemory(nullptr, 0);
}

void MicrophoneInstance::refsChanged()
{
    setMemory(m_refs.data(), m_refs.size() * sizeof(VHgc::GCWeakRef*));
}

void MicrophoneInstance::setScriptMicrophone(tvmplus::EventDispatcherObject* object, MicrophoneEvents* events)
{
    {
        // Delivery on the capture thread reads whether a script object exists.
        std::lock_guard guard(m_lock);
        m_refs[0] = object ? VHgc::GC::getWeakRef(object) : nullptr;
        m_events = object ? events : nullptr;
        refsChanged();
    }
    updateThread(false);
}

MicrophoneEvents* MicrophoneInstance::scriptMicrophone() const
{
    return m_refs[0] && m_refs[0]->peek() ? m_events : nullptr;
}

void MicrophoneInstance::setLoopBack(bool on)
{
    if (on == m_loopBack)
        return;
    if (on) {
        m_loopBack = true;
        m_device->updateThread(false);
    } else {
        // Counted while the device decides, as a consumer that is leaving.
        m_device->updateThread(true);
        m_loopBack = false;
    }
}

void MicrophoneInstance::setSoundTransform(const int32_t values[5])
{
    std::lock_guard guard(m_lock);
    std::copy(values, values + 5, m_soundTransform);
}

void MicrophoneInstance::updateThread(bool removing)
{
    MicrophoneEvents* events = scriptMicrophone();
    const bool wanted = !m_closed && events && events->hasSampleDataListener();
    if (wanted != m_wantsSampleData) {
        if (wanted) {
            m_wantsSampleData = true;
            m_device->updateThread(removing);
        } else {
            m_device->updateThread(true);
            m_wantsSampleData = false;
            m_device->updateThread(false);
        }
        return;
    }
    m_device->updateThread(removing);
}

int32_t MicrophoneInstance::demand() const
{
    if (m_closed)
        return 0;
    // The publishing streams, the local playback and the raw samples.
    return std::min<int32_t>(2, m_subscriberCount) + (m_loopBack ? 1 : 0) + (m_wantsSampleData ? 1 : 0);
}

void MicrophoneInstance::addSubscriber(NetStream* stream)
{
    if (std::find(m_subscribers.begin(), m_subscribers.end(), stream) == m_subscribers.end()) {
        m_subscribers.push_back(stream);
        m_subscriberCount = int32_t(m_subscribers.size());
    }
    m_device->updateThread(false);
}

void MicrophoneInstance::removeSubscriber(NetStream* stream)
{
    // Counted while the device decides, as a consumer that is leaving.
    m_device->updateThread(true);
    std::erase(m_subscribers, stream);
    m_subscriberCount = int32_t(m_subscribers.size());
    if (m_subscribers.empty()) {
        std::lock_guard guard(m_lock);
        m_publishQueue.clear();
    }
}

void MicrophoneInstance::publishToStreams()
{
    std::deque<AudioMessage> messages;
    {
        std::lock_guard guard(m_lock);
        messages.swap(m_publishQueue);
    }
    // A stream that stopped publishing takes nothing; it stays subscribed
    // for its next publish.
    if (messages.empty())
        return;
    const uint32_t newest = messages.back().timestamp;
    // A live stream whose own flow is congested drops the message rather
    // than let the sound fall behind.
    for (const AudioMessage& message : messages)
        for (NetStream* stream : m_subscribers)
            if (stream->flowCanSend(NetStream::kAudioChannel))
                stream->publishAudio(
                    message.payload.data(), uint32_t(message.payload.size()), message.timestamp, newest);
}

void MicrophoneInstance::deliver(const AudioMessage& message)
{
    if (m_closed)
        return;
    std::lock_guard guard(m_lock);
    // The streams get the codec's bytes alone: the sound transform is for
    // local playback, and a peer's decoder would read it as sound. They
    // are sent from the main thread, where the streams live.
    if (m_subscriberCount > 0) {
        if (m_publishQueue.size() >= kPublishQueueLimit)
            m_publishQueue.pop_front();
        m_publishQueue.push_back(message);
    }
    if (!m_loopBack)
        return;
    // A script Microphone's messages carry its sound transform after the
    // payload, as every stream that plays them expects.
    AudioMessage copy = message;
    copy.type = AudioMessage::kTypeAudio;
    // The silence marker goes as it is: an empty message ends the sound.
    if (m_refs[0] && !copy.payload.empty()) {
        copy.streamId = 0xFFFFFF;
        // Each value most significant byte first, as the stream audio
        // player reads it.
        for (int32_t value : m_soundTransform)
            for (int32_t shift = 24; shift >= 0; shift -= 8)
                copy.payload.push_back(uint8_t(uint32_t(value) >> shift));
    }
    ++m_loopBackMessages;
    // A main thread that does not step keeps only the newest.
    if (m_loopBackQueue.size() >= kLoopBackQueueLimit)
        m_loopBackQueue.pop_front();
    m_loopBackQueue.push_back(std::move(copy));
}

void MicrophoneInstance::playLoopBack()
{
    std::deque<AudioMessage> messages;
    {
        std::lock_guard guard(m_lock);
        messages.swap(m_loopBackQueue);
    }
    // The content's root timeline plays the stream's audio.
    ScriptThread* root = m_player->rootMovie();
    if (!root || !m_loopBack)
        return;
    for (AudioMessage& message : messages) {
        StreamAudioMessage played;
        played.timestamp = int32_t(message.timestamp);
        played.streamId = message.streamId;
        played.payload = std::move(message.payload);
        root->playStreamAudio(this, played, nullptr);
    }
}

void MicrophoneInstance::close()
{
    if (m_closed)
        return;
    AudioMessage marker;
    deliver(marker);
    m_closed = true;
}

void MicrophoneInstance::dispatchEvents()
{
    MicrophoneEvents* events = scriptMicrophone();
    if (m_activityPending.exchange(false)) {
        if (legacycapture::isLegacyContent(m_player))
            legacycapture::callOnActivity(m_player, m_legacyMicrophone, !m_device->silent());
        else if (events)
            events->activity(!m_device->silent());
    }
    if (m_closed && !m_unavailableReported) {
        m_unavailableReported = true;
        if (events && m_player->currentQMVVersion() > 11)
            events->unavailable();
    }
}

void MicrophoneInstance::dispatchSampleData()
{
    if (!m_device->sampleDataWanted() || !m_wantsSampleData)
        return;
    MicrophoneEvents* events = scriptMicrophone();
    if (!events)
        return;
    uint32_t total = 0;
    m_device->takeSamples(&m_samples, &total);
    if (m_samples.empty())
        return;
    // Delivered to one listener; the others of the same device see their
    // next block.
    events->sampleData(m_samples.data(), m_samples.size(), double(total) - double(m_samples.size()));
    m_samples.clear();
}

void MicrophoneInstance::requestPermission()
{
    PermissionManager::getInstance().request(
        PermissionManager::Microphone, this, m_player->currentQMVVersion());
}

void MicrophoneInstance::permissionAnswered(int32_t, int32_t status)
{
    if (MicrophoneEvents* events = scriptMicrophone())
        events->permissionStatus(status);
}

// --- MicrophoneInstanceManager ---------------------------------------------------------

MicrophoneInstanceManager::MicrophoneInstanceManager(CorePlayer* player)
    : m_player(player)
{
    std::lock_guard guard(g_microphoneManagersLock);
    g_microphoneManagers.insert(this);
}

MicrophoneInstanceManager::~MicrophoneInstanceManager()
{
    {
        std::lock_guard guard(g_microphoneManagersLock);
        g_microphoneManagers.erase(this);
    }
    clear(*m_player);
}

MicrophoneInstanceManager& MicrophoneInstanceManager::of(CorePlayer* player)
{
    std::unique_ptr<CorePlayer::CaptureInstanceList>& slot = player->networkServices().microphoneInstances();
    if (!slot)
        slot = std::make_unique<MicrophoneInstanceManager>(player);
    return static_cast<MicrophoneInstanceManager&>(*slot);
}

int32_t MicrophoneInstanceManager::defaultMicrophoneIndex()
{
    MicrophoneDeviceList& list = MicrophoneDeviceList::instance();
    std::string stored;
    const ScriptAtom setting = m_player->settings().getValue("defaultmicrophone");
    if (setting.isText() && setting.stringValue())
        stored = std::string(setting.stringValue()->utf8());
    if (!stored.empty())
        for (int32_t i = 0; i < list.count(); ++i)
            if (list.nameOf(i) == stored)
                return i;
    return list.defaultIndex();
}

int32_t MicrophoneInstanceManager::deviceCount()
{
    return MicrophoneDeviceList::instance().count();
}

std::string MicrophoneInstanceManager::nameOf(int32_t index)
{
    return MicrophoneDeviceList::instance().nameOf(index == -1 ? defaultMicrophoneIndex() : index);
}

MicrophoneInstance* MicrophoneInstanceManager::findByScriptAtom(ScriptAtom value)
{
    value = value.resolved();
    if (!value.isObject() || value.objectValue()->kind() != kKindMicrophone)
        return nullptr;
    auto* wanted = static_cast<MicrophoneInstance*>(value.objectValue()->nativeData());
    std::lock_guard guard(m_lock);
    for (const auto& instance : m_instances)
        if (instance.get() == wanted)
            return wanted;
    return nullptr;
}

MicrophoneInstance* MicrophoneInstanceManager::getMicrophone(int32_t index, const void* domain)
{
    const bool isDefault = index == -1;
    if (isDefault)
        index = defaultMicrophoneIndex();
    std::lock_guard guard(m_lock);
    for (const auto& instance : m_instances)
        if (instance->device()->index() == index && instance->isDefault() == isDefault && !instance->closed()
            && instance->domain() == domain)
            return instance.get();
    MicrophoneDeviceList& list = MicrophoneDeviceList::instance();
    if (index < 0 || index >= list.count())
        return nullptr;
    // A new device starts from the player's "gain" and "echosuppression".
    double gain = 50;
    if (m_player->settings().getValue("gain").isNumeric())
        gain = m_player->settings().getInteger("gain");
    const bool echo = m_player->settings().getBoolean("echosuppression");
    CoreMicrophone* device = list.getOrCreate(index, gain, echo);
    if (!device)
        return nullptr;
    m_instances.insert(
        m_instances.begin(), std::make_unique<MicrophoneInstance>(m_player, device, isDefault, domain));
    return m_instances.front().get();
}

bool MicrophoneInstanceManager::updateAll(CorePlayer&)
{
    std::vector<MicrophoneInstance*> current;
    {
        std::lock_guard guard(m_lock);
        for (const auto& instance : m_instances)
            current.push_back(instance.get());
    }
    for (MicrophoneInstance* instance : current) {
        // A "sampleData" listener that came or went starts or stops the
        // device's thread.
        instance->updateThread(false);
        instance->publishToStreams();
        instance->playLoopBack();
        instance->dispatchEvents();
        instance->dispatchSampleData();
    }
    std::lock_guard guard(m_lock);
    std::erase_if(m_instances, [](const auto& instance) { return instance->closed(); });
    return false;
}

void MicrophoneInstanceManager::setLoopBack(MicrophoneInstance* instance, bool on)
{
    if (on) {
        std::lock_guard guard(m_lock);
        for (const auto& other : m_instances)
            if (other.get() != instance && other->loopBack())
                other->setLoopBack(false);
    }
    instance->setLoopBack(on);
}

void MicrophoneInstanceManager::clear(CorePlayer&)
{
    std::lock_guard guard(m_lock);
    m_instances.clear();
}

void MicrophoneInstanceManager::closeAll()
{
    std::lock_guard guard(m_lock);
    for (const auto& instance : m_instances)
        instance->close();
}

void closeAllMicrophoneInstances()
{
    std::lock_guard guard(g_microphoneManagersLock);
    for (MicrophoneInstanceManager* manager : g_microphoneManagers)
        manager->closeAll();
}
