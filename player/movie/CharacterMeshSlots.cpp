// player/movie/CharacterMeshSlots.cpp
#include "player/movie/CharacterMeshSlots.h"

// Moves meshes in and out of the slots, calling each one's drop function when it is replaced or
// cleared. A slot is rewritten before the old drop runs, so a drop that calls forget no longer
// finds the old mesh.
void CharacterMeshSlots::set(int slot, void* mesh, Drop drop)
{
    if (!valid(slot))
        return;
    void* old = m_mesh[slot];
    const Drop oldDrop = m_drop[slot];
    m_mesh[slot] = mesh;
    m_drop[slot] = mesh ? drop : nullptr;
    if (old && old != mesh && oldDrop)
        oldDrop(old);
}

bool CharacterMeshSlots::forget(const void* mesh)
{
    for (int slot = 0; slot < kSlots; ++slot) {
        // Null is ruled out first, or an empty slot would count as a match.
        if (mesh && m_mesh[slot] == mesh) {
            m_mesh[slot] = nullptr;
            m_drop[slot] = nullptr;
            return true;
        }
    }
    return false;
}

void CharacterMeshSlots::clear()
{
    for (int slot = 0; slot < kSlots; ++slot) {
        void* mesh = m_mesh[slot];
        const Drop drop = m_drop[slot];
        // Emptied first: a drop that evicts reaches forget with nothing left.
        m_mesh[slot] = nullptr;
        m_drop[slot] = nullptr;
        if (mesh && drop)
            drop(mesh);
    }
}
