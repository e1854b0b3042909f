// player/core/platform/PlayerRegistry.h
//
// PlayerRegistry: the live players of the process, in slots. A player that
// leaves while an iteration runs leaves an empty slot (a hole); holes are
// compacted away, keeping the players' order, once no iteration runs. Every
// operation holds the process-wide registry lock (recursive, so an
// iteration's visitor may register and unregister).
//
// Iterations start at the start slot and wrap around to it.
#pragma once

#include <cstdint>

class CorePlayer;

class PlayerRegistry {
public:
    PlayerRegistry() = default;
    ~PlayerRegistry();
    PlayerRegistry(const PlayerRegistry&) = delete;
    PlayerRegistry& operator=(const PlayerRegistry&) = delete;

    void registerPlayer(CorePlayer* player);
    void unregisterPlayer(CorePlayer* player);
    bool isPlayerRegistered(CorePlayer* player);

    // Calls visit(player, context) for each registered player, from the
    // start slot to the end of the used range and then from slot 0 up to the
    // start slot.
    void forEach(void (*visit)(CorePlayer* player, void* context), void* context);
    template <class F> void forEach(F&& f)
    {
        forEach([](CorePlayer* player, void* context) { (*static_cast<F*>(context))(player); }, &f);
    }

    // The players' activity level, handed to the platform (which ignores
    // it): 1 when a player that is not closing has an active stream, else 2
    // when one has an active sound, else 0. Answers the level.
    int reportPlayerActivity();
    int lastActivityLevel() const { return m_lastActivityLevel; }

    uint32_t count() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }
    bool hasHoles() const { return m_hasHoles; }
    uint32_t start() const { return m_start; }
    void setStart(uint32_t slot) { m_start = slot; }
    // The player in slot, or null (tests and diagnostics).
    CorePlayer* slot(uint32_t index) const { return index < m_capacity ? m_items[index] : nullptr; }

private:
    void compact();
    // One past the last slot in use.
    uint32_t usedEnd() const;

    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    CorePlayer** m_items = nullptr;
    int m_iterating = 0;
    bool m_hasHoles = false;
    uint32_t m_start = 0;
    int m_lastActivityLevel = 0;
};
