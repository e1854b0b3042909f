// player/movie/CharacterMeshSlots.h
//
// What the GPU renderer keeps of a shape or morph character, or of a
// script drawing, between frames: one mesh per decoding mode. The renderer lives above the movie: it fills a
// slot with its mesh and the function that drops it, and empties the slot
// itself (forget) when its cache evicts the mesh.
//
// Invariants:
//  1. A slot holds a mesh exactly when its drop function is set.
//  2. The slots go with their owner: a freed character (or drawing) drops
//     what they still hold, and a copy starts with empty slots (a mesh has
//     one owner, the one it was made for).
#pragma once

class CharacterMeshSlots {
public:
    static constexpr int kSlots = 2;
    using Drop = void (*)(void* mesh);

    CharacterMeshSlots() = default;
    CharacterMeshSlots(const CharacterMeshSlots&) { }
    CharacterMeshSlots& operator=(const CharacterMeshSlots&) { return *this; }
    ~CharacterMeshSlots() { clear(); }

    // Null for an empty slot or one out of range.
    void* mesh(int slot) const { return valid(slot) ? m_mesh[slot] : nullptr; }
    // Fills slot, dropping what it held.
    void set(int slot, void* mesh, Drop drop);
    // Empties the slot that holds mesh without dropping it; false when no
    // slot holds it.
    bool forget(const void* mesh);
    // Drops every mesh.
    void clear();

private:
    static bool valid(int slot) { return slot >= 0 && slot < kSlots; }

    void* m_mesh[kSlots] = {};
    Drop m_drop[kSlots] = {};
};
