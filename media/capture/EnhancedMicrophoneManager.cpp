// media/capture/EnhancedMicrophoneManager.cpp
#include "media/capture/EnhancedMicrophoneManager.h"

#include "media/capture/CoreMicrophone.h"
#include "media/capture/MicrophoneInstance.h"
#include "media/sound/StreamAudioOutput.h"
#include "platform/ios/audio/VoiceProcessingStreamOutput.h"

// A device's use of the shared input: it forwards until another device
// takes the input, and then reads as ended.
class EnhancedMicrophoneManager::Lease final : public PlatformMicrophoneInput {
public:
    Lease(EnhancedMicrophoneManager& manager, VoiceProcessingMicrophoneInput& input)
        : m_manager(manager)
        , m_input(input)
        , m_fullScale(input.fullScale())
        , m_enhanced(input.isEnhanced())
    {
    }
    // leaseGone takes the manager's m_lock, which elsewhere is taken before m_useLock, so a lease
    // must not be destroyed while m_useLock is held.
    ~Lease() override { m_manager.leaseGone(this); }

    bool open(int32_t blockBytes, int32_t sampleRate) override
    {
        std::lock_guard guard(m_manager.m_useLock);
        return !m_revoked && m_input.open(blockBytes, sampleRate);
    }
    bool read(int16_t* block, bool* ready) override
    {
        *ready = false;
        // The lock is held for the whole read, so revoke waits for a read in progress. Afterwards
        // read returns false, which ends the old device's capture loop.
        std::lock_guard guard(m_manager.m_useLock);
        return !m_revoked && m_input.read(block, ready);
    }
    void close() override
    {
        std::lock_guard guard(m_manager.m_useLock);
        // By now the shared input may be open for another device, and a revoked lease must not
        // close it under that device.
        if (!m_revoked)
            m_input.close();
    }
    // Kept: the shared input may be gone while its last reader winds down.
    int32_t fullScale() const override { return m_fullScale; }
    bool isEnhanced() const override { return m_enhanced; }

    // Under the manager's use lock.
    void revoke()
    {
        m_revoked = true;
        m_input.close();
    }

private:
    EnhancedMicrophoneManager& m_manager;
    VoiceProcessingMicrophoneInput& m_input;
    const int32_t m_fullScale;
    const bool m_enhanced;
    bool m_revoked = false;
};

EnhancedMicrophoneManager& EnhancedMicrophoneManager::instance()
{
    static EnhancedMicrophoneManager manager;
    return manager;
}

bool EnhancedMicrophoneManager::setEnhanced(bool flag, int32_t contentVersion)
{
    {
        std::lock_guard guard(m_lock);
        // A hold freezes the mode. In that case, or when nothing would change, the instances and
        // outputs are left alone.
        if (m_hold || flag == m_enhanced)
            return false;
        m_enhanced = flag;
        m_contentVersion = contentVersion;
    }
    // m_lock is released before this point because these calls run code outside the class, and the
    // hooks set in connectStreamOutputs take the same lock.
    closeAllMicrophoneInstances();
    // The outputs follow the route the new input brings.
    SpeakerManager::instance().stopAllOutputs();
    SpeakerManager::instance().recreateAllOutputs();
    return true;
}

std::unique_ptr<PlatformMicrophoneInput> EnhancedMicrophoneManager::acquireInput(
    CoreMicrophone* device, const InputMaker& plain, const SourceMaker& source)
{
    std::lock_guard guard(m_lock);
    if (!active())
        return plain ? plain() : nullptr;
    // Closing the old holder's instances tells its consumers, while revoking the lease cuts off
    // its reads. The same device asking again isn't closed.
    if (m_lease && m_holder != device) {
        // One device at a time: the one that had it stops.
        if (m_holder)
            m_holder->closeInstances();
        std::lock_guard use(m_useLock);
        m_lease->revoke();
    }
    // The shared input outlives its leases and is built once, then reused until reset. A later
    // content version therefore doesn't reach one that already exists.
    if (!m_shared) {
        std::unique_ptr<MicrophoneCaptureSource> recorder = source ? source() : nullptr;
        if (!recorder)
            return nullptr;
        m_shared = std::make_unique<VoiceProcessingMicrophoneInput>(std::move(recorder), m_contentVersion);
        // The setting may have been made before the input existed, when setGainControl could only
        // remember it.
        m_shared->setGainControl(m_gainControl);
    }
    auto lease = std::make_unique<Lease>(*this, *m_shared);
    // The device owns the lease and this is just a plain pointer to it, which leaseGone clears
    // when the lease is destroyed.
    m_lease = lease.get();
    m_holder = device;
    return lease;
}

void EnhancedMicrophoneManager::leaseGone(Lease* lease)
{
    std::lock_guard guard(m_lock);
    // A revoked lease can be destroyed after a new one was handed out. Without this test it would
    // wipe the new holder's entry.
    if (m_lease != lease)
        return;
    m_lease = nullptr;
    m_holder = nullptr;
}

CoreMicrophone* EnhancedMicrophoneManager::holder() const
{
    std::lock_guard guard(m_lock);
    return m_holder;
}

void EnhancedMicrophoneManager::playedOut(const int16_t* samples, int32_t count)
{
    // The lock keeps reset from destroying the shared input during the call.
    std::lock_guard guard(m_lock);
    if (m_shared)
        m_shared->playedOut(samples, count);
}

void EnhancedMicrophoneManager::setGainControl(bool on)
{
    std::lock_guard guard(m_lock);
    m_gainControl = on;
    if (m_shared)
        m_shared->setGainControl(on);
}

void EnhancedMicrophoneManager::connectStreamOutputs()
{
    VoiceProcessingStreamOutput::EnhancedMicrophone query;
    query.manager = []() -> void* { return &instance(); };
    query.active = [] { return instance().active(); };
    // These two hand out m_lock itself, so each lock needs its unlock. Until then acquireInput and
    // leaseGone wait on other threads.
    query.lock = [] { instance().m_lock.lock(); };
    query.unlock = [] { instance().m_lock.unlock(); };
    query.processor.playedOut
        = [](const int16_t* samples, int32_t count) { instance().playedOut(samples, count); };
    query.processor.setGainControl = [](bool on) { instance().setGainControl(on); };
    VoiceProcessingStreamOutput::setEnhancedMicrophone(query);
}

void EnhancedMicrophoneManager::reset()
{
    std::lock_guard guard(m_lock);
    // A lease keeps a reference to the shared input, so it must be revoked before m_shared is
    // destroyed. Its own destructor later finds m_lease changed and does nothing.
    if (m_lease) {
        std::lock_guard use(m_useLock);
        m_lease->revoke();
    }
    m_lease = nullptr;
    m_holder = nullptr;
    m_shared.reset();
    m_enhanced = false;
    m_hold = false;
    m_contentVersion = 0;
    m_gainControl = true;
}
