// render/software/surfaces/DisplayGPULock.h
//
// DisplayGPULock: the recursive lock of one display context, serialising
// its GL use between the contexts of a process (views, Stage3D) and the
// planes that video decoders feed from other threads. Each holder records
// why it holds it (lastUse) and which context (lastUser); the GL contexts
// compare both when they present, to know whether GL state must be set up
// again.
#pragma once

#include <cstdint>
#include <mutex>

class DisplayContext;

class DisplayGPULock {
public:
    // lastUse codes in use.
    enum Use : int32_t {
        kConfigure = 0,
        kPaintFrame = 1,
        kPresent = 4,
        kNewLock = 9,
        kDriverText = 14,
        kScratchTexture = 16,
        kStageVideo = 20,
    };

    explicit DisplayGPULock(DisplayContext* owner)
        : m_owner(owner)
    {
    }

    DisplayContext* owner() const { return m_owner; }
    int32_t lastUse() const { return m_lastUse; }
    DisplayContext* lastUser() const { return m_lastUser; }

    void enter(int32_t use, DisplayContext* user)
    {
        m_mutex.lock();
        m_lastUse = use;
        m_lastUser = user;
    }
    void leave() { m_mutex.unlock(); }

    // Holds the lock for a scope.
    class Holder {
    public:
        Holder(DisplayGPULock& lock, int32_t use, DisplayContext* user)
            : m_lock(lock)
        {
            m_lock.enter(use, user);
        }
        ~Holder() { m_lock.leave(); }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;

    private:
        DisplayGPULock& m_lock;
    };

private:
    std::recursive_mutex m_mutex;
    DisplayContext* m_owner;
    int32_t m_lastUse = kNewLock;
    DisplayContext* m_lastUser = nullptr;
};
