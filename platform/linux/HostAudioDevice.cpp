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
        if (queue.isMixerFormat()) {
            std::erase_if(m_pending, [&](const StreamQueueMix::Played& p) { return p.queue == m_queue; });
            m_queue = &queue;
        } else {
            // A stream's own-rate queue is mixed into the device's frames.
            m_streams.add(queue);
        }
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
    bool idle;
    {
        // Waits for a hand-back of it in progress.
        std::lock_guard handing(m_handBackLock);
        std::lock_guard hold(m_lock);
        if (m_queue == &queue)
            m_queue = nullptr;
        m_streams.remove(queue);
        std::erase_if(m_pending, [&](const StreamQueueMix::Played& p) { return p.queue == &queue; });
        idle = !anyQueue();
    }
    // Paused only when nothing is left to play: a stream plays on while the
    // mixer is idle (a microphone's loop-back with no sound started).
    if (m_device && idle)
        SDL_PauseAudioDevice(m_device, 1);
}

int32_t HostAudioDevice::nowMs() const
{
    return m_noDevice ? m_silent.nowMs() : getElapsedMillis();
}

void HostAudioDevice::fill(void* context, uint8_t* stream, int length)
{
    auto* self = static_cast<HostAudioDevice*>(context);
    {
        std::lock_guard hold(self->m_lock);
        size_t read = 0;
        if (AudioQueue* queue = self->m_queue) {
            self->m_mixerDone.clear();
            read = queue->read(stream, size_t(length), self->m_mixerDone);
            for (AudioQueueBuffer* buffer : self->m_mixerDone)
                self->m_pending.push_back({ queue, buffer });
        }
        // An empty queue plays silence, which the streams play over.
        if (read < size_t(length))
            std::memset(stream + read, 0, size_t(length) - read);
        self->m_streams.mixInto(reinterpret_cast<int16_t*>(stream), size_t(length) / 4, self->m_pending);
    }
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
    // A refill enqueues on its queue, which takes its own lock only; one may
    // stop a queue (a failed re-enqueue), so each is looked for afresh. Each
    // is taken from the list under the lock and handed back under the
    // hand-back lock, so a queue stopped meanwhile (on a stream's feeder
    // thread, which then disposes it) is neither handed a buffer after
    // stopQueue returned nor mistaken for a queue made later at its address.
    // The mixer's queue starts and stops on the main thread, and its refill
    // enters the mixer's feeds: it is handed back without that lock.
    for (;;) {
        std::unique_lock handing(m_handBackLock);
        StreamQueueMix::Played played {};
        {
            std::lock_guard hold(m_lock);
            if (m_pending.empty())
                break;
            played = m_pending.front();
            m_pending.erase(m_pending.begin());
            if (played.queue == m_queue)
                handing.unlock();
            else if (!m_streams.contains(played.queue))
                continue;
        }
        played.queue->handBack(played.buffer);
    }
}
