// render/software/surfaces/DisplayGPULock.h
//
// DisplayGPULock: the recursive lock of one display context, serialising
// its GL use between the contexts of a process (views, Stage3D) and the
// planes that video decoders feed from other threads. Each holder records
// why it holds it (lastUse) and which context (lastUser); the GL contexts
// compare both when they present, to know whether GL state must be set up
// again.
//
// The lock is the player's PlatformCriticalSection, so an out-of-memory
// abort that leaves a holder's frame releases it; a leave after such an
// abort leaves the lock alone (each level remembers the section's unwind
// count when it was entered), so no level is released twice.
#pragma once

#include "player/core/base/PlatformCriticalSection.h"

#include <cstdint>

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
    // Deeper holds are refused (enter answers false and holds nothing).
    static constexpr int32_t kMaxDepth = 32;

    explicit DisplayGPULock(DisplayContext* owner)
        : m_owner(owner)
    {
    }

    DisplayContext* owner() const { return m_owner; }
    int32_t lastUse() const { return m_lastUse; }
    DisplayContext* lastUser() const { return m_lastUser; }

    // False (nothing held) beyond kMaxDepth levels.
    bool enter(int32_t use, DisplayContext* user);
    // Leaves the level the last enter took.
    void leave();

    // Holds the lock for a scope.
    class Holder {
    public:
        Holder(DisplayGPULock& lock, int32_t use, DisplayContext* user)
            : m_lock(lock)
            , m_held(lock.enter(use, user))
        {
        }
        ~Holder()
        {
            if (m_held)
                m_lock.leave();
        }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;

    private:
        DisplayGPULock& m_lock;
        bool m_held;
    };

private:
    struct Level {
        uint32_t unwindCount;
        bool counted;
    };

    PlatformCriticalSection m_section;
    DisplayContext* m_owner;
    int32_t m_lastUse = kNewLock;
    DisplayContext* m_lastUser = nullptr;
    // Touched only by the holding thread.
    Level m_levels[kMaxDepth] = {};
    int32_t m_depth = 0;
};
