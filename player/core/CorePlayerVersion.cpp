// player/core/CorePlayerVersion.cpp: the QMV version that governs running
// code.
#include "legacy/objects/ActionContext.h"
#include "player/core/CorePlayer.h"

int CorePlayer::currentQMVVersion() const
{
    if (m_shutDown)
        return 0;
    if (m_currentContextRecord && m_currentContextRecord->version)
        return m_currentContextRecord->version;
    return m_rootMovieVersion;
}
