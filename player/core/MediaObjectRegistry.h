// player/core/MediaObjectRegistry.h
//
// MediaObjectRegistry: the player's weak registry of media objects. The
// player makes it with itself and deletes it last inside its collector at
// cleanup; the media code reads it from the player (CorePlayer::mediaObjects).
// It is a root over the player and its weak handles, 128 places at first:
// an entry never keeps its object alive, and one whose object was collected
// reads as gone and gives its place up at the next entry.
#pragma once

#include "runtime/gc/GCRoot.h"

#include <cstddef>
#include <vector>

class CorePlayer;

namespace VHgc {
class GC;
class GCWeakRef;
} // namespace VHgc

class MediaObjectRegistry final : public VHgc::GCRoot {
public:
    static constexpr size_t kInitialEntries = 128;

    MediaObjectRegistry(VHgc::GC* gc, CorePlayer* player);
    ~MediaObjectRegistry() override;

    CorePlayer* player() const { return m_player; }
    // object: a collected object of the player's collector. False when it
    // is already entered (or null).
    bool add(const void* object);
    void remove(const void* object);
    bool contains(const void* object) const;
    // The entered objects still alive, oldest first.
    std::vector<void*> liveObjects() const;
    // Places in use, the gone ones among them until they are given up.
    size_t entryCount() const { return m_entries.size(); }

private:
    void dropGone();
    // The root covers the handles' storage, which moves as it grows.
    void coverEntries();

    CorePlayer* m_player;
    std::vector<VHgc::GCWeakRef*> m_entries;
};
