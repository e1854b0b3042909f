// player/core/CorePlayerVersion.cpp: the QMV version that governs running
// code, and the player's version text that level 0 shows its scripts.
#include "legacy/objects/ActionContext.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CapabilityRecord.h"

int CorePlayer::currentQMVVersion() const
{
    if (m_shutDown)
        return 0;
    if (m_currentContextRecord && m_currentContextRecord->version)
        return m_currentContextRecord->version;
    return m_rootMovieVersion;
}

void CorePlayer::setVersionString(ScriptThread* movie)
{
    LegacyScriptObject* clip = clipObject(movie);
    if (!clip)
        return;
    // Set by the player itself, not by any content's code.
    SecurityContext* const saved = m_currentContext;
    m_currentContext = nullptr;
    ScriptAtom text;
    text.setString(this, kPlayerVersionText, currentQMVVersion());
    clip->setMember(m_names.version, text, 0);
    m_currentContext = saved;
}
