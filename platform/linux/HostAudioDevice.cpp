// platform/linux/HostAudioDevice.cpp
#include "platform/linux/HostAudioDevice.h"

#include "platform/ios/ElapsedMillis.h"
#include "platform/ios/audio/AudioEntryGate.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

HostAudioDevice::~HostAudioDevice()
{
    if (m_device) {
        SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool HostAudioDevice::openDevice()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec wanted {};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = &HostAudioDevice::fill;
    wanted.userdata = this;
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (!m_device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

bool HostAudioDevice::startQueue(AudioQueue& queue)
{
    // A stream's own-rate queue is not mixed into the device's stream yet.
    if (!queue.isMixerFormat())
        return false;
    // Asked once: each attempt has the sound system's libraries print their
    // own complaints, and a day starts thousands of sounds.
    if (!m_device && !m_noDevice && !openDevice()) {
        m_noDevice = true;
        std::fprintf(stderr, "no audio device: sound is off\n");
        m_silent.advanceTo(getElapsedMillis());
    }
    if (m_noDevice)
        return m_silent.startQueue(queue);
    {
        std::lock_guard hold(m_lock);
        m_queue = &queue;
        m_pending.clear();
    }
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void HostAudioDevice::stopQueue(AudioQueue& queue)
{
    if (m_noDevice) {
        m_silent.stopQueue(queue);
        return;
    }
    if (m_device)
        SDL_PauseAudioDevice(m_device, 1);
    std::lock_guard hold(m_lock);
    if (m_queue == &queue) {
        m_queue = nullptr;
        m_pending.clear();
    }
}

int32_t HostAudioDevice::nowMs() const
{
    return m_noDevice ? m_silent.nowMs() : getElapsedMillis();
}

void HostAudioDevice::fill(void* context, uint8_t* stream, int length)
{
    auto* self = static_cast<HostAudioDevice*>(context);
    size_t read = 0;
    {
        std::lock_guard hold(self->m_lock);
        if (self->m_queue)
            read = self->m_queue->read(stream, size_t(length), self->m_pending);
    }
    // An empty queue plays silence.
    if (read < size_t(length))
        std::memset(stream + read, 0, size_t(length) - read);
    std::unique_lock gate(audioEntryGate(), std::try_to_lock);
    if (gate.owns_lock())
        self->deliverPending();
}

void HostAudioDevice::deliverPending()
{
    if (m_noDevice) {
        m_silent.advanceTo(getElapsedMillis());
        return;
    }
    std::vector<AudioQueueBuffer*> done;
    AudioQueue* queue;
    {
        std::lock_guard hold(m_lock);
        done.swap(m_pending);
        queue = m_queue;
    }
    // A refill enqueues on the queue, which takes its own lock only.
    for (AudioQueueBuffer* buffer : done)
        if (queue)
            queue->handBack(buffer);
}
