// player/display/PlayerRebuilds.h
//
// PlayerRebuilds: the replays of backward seeks under way. A timeline's root
// node gives its children to a holder node, the timeline replays from its
// first tag into an empty child list, and the two lists are merged:
// instances that survive the rewind keep their state (script object, own
// timeline position), timeline instances the rewound frame does not have
// go, and children script inserted stay.
#pragma once

#include <memory>
#include <vector>

namespace VHgc {
class GCRoot;
} // namespace VHgc

class CorePlayer;
class SObject;

// A backward seek's replay of node's children (PlayerRebuilds::beginRebuild).
struct RebuildRecord {
    SObject* node;
    SObject* holder; // the old children, kept reachable while aside
};

class PlayerRebuilds {
public:
    explicit PlayerRebuilds(CorePlayer& player);
    ~PlayerRebuilds();
    PlayerRebuilds(const PlayerRebuilds&) = delete;
    PlayerRebuilds& operator=(const PlayerRebuilds&) = delete;

    // Brackets the replay of a backward seek: begin takes node's children
    // aside, end merges them with the replayed ones (surviving instances
    // keep their state, timeline instances the frame lacks go).
    void beginRebuild(SObject* node);
    void endRebuild();
    bool rebuilding() const { return !m_rebuilds.empty(); }
    // The innermost rebuild under way, null outside one.
    const RebuildRecord* currentRebuild() const { return m_rebuilds.empty() ? nullptr : &m_rebuilds.back(); }
    // A field placed by the replay: when the rebuild ends, the edit texts
    // of its subtree show their variables again.
    void notePlacedEditTextInRebuild() { m_rebuildPlacedEditText = rebuilding(); }

private:
    using Rebuild = RebuildRecord;

    CorePlayer& m_player;
    std::vector<Rebuild> m_rebuilds;
    // An edit text was placed since the innermost rebuild began.
    bool m_rebuildPlacedEditText = false;
    // Covers the records' storage, so that their nodes stay reachable.
    std::unique_ptr<VHgc::GCRoot> m_rebuildRoot;
};
