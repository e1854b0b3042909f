// player/core/platform/CorePlayerCapabilities.cpp: the player's server
// string and the screen-resolution update of the legacy capabilities.
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/platform/CapabilityRecord.h"
#include "player/movie/ScriptPlayer.h"

namespace {

// The QMV version the platform is asked with before a root movie exists.
constexpr int kVersionWithoutRootMovie = 43;

} // namespace

void CorePlayer::buildServerString()
{
    m_serverString = std::make_unique<VexaString>("");
    CapabilityRecord record(*this);
    record.formatServerString(*this, *m_serverString);
}

int CorePlayer::capabilityQMVVersion() const
{
    return m_rootMovie ? m_rootMovie->version() : kVersionWithoutRootMovie;
}

void CorePlayer::updateScreenResolution(int32_t width, int32_t height)
{
    if (!m_rootMovie || m_rootMovie->url().empty())
        return;
    LegacyScriptObject* global = getGlobalObject(false);
    if (!global)
        return;
    ScriptAtom system;
    if (!getPropertyByName(global, "System", &system) || !system.isObject())
        return;
    ScriptAtom capabilities;
    if (!getPropertyByName(system.objectValue(), "capabilities", &capabilities) || !capabilities.isObject())
        return;
    LegacyScriptObject* object = capabilities.objectValue();
    object->setNumberByName("screenResolutionX", width);
    object->setNumberByName("screenResolutionY", height);
}
