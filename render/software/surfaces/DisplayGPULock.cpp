// render/software/surfaces/DisplayGPULock.cpp
#include "render/software/surfaces/DisplayGPULock.h"

// Keeps a stack of levels beside the critical section, so each leave undoes the latest enter still
// recorded.
bool DisplayGPULock::enter(int32_t use, DisplayContext* user)
{
    const uint32_t unwindCount = m_section.unwindCount();
    const bool counted = m_section.enter();
    // Depth belongs to the holding thread, so it is tested only after entering; a refusal must
    // therefore release the section again.
    if (m_depth >= kMaxDepth) {
        m_section.noteReleased();
        m_section.rawUnlock();
        return false;
    }
    m_levels[m_depth++] = Level { unwindCount, counted };
    m_lastUse = use;
    m_lastUser = user;
    return true;
}

void DisplayGPULock::leave()
{
    if (m_depth <= 0)
        return;
    const Level level = m_levels[--m_depth];
    // An abort released this level already.
    if (level.counted && m_section.unwindCount() != level.unwindCount)
        return;
    m_section.noteReleased();
    m_section.rawUnlock();
}
