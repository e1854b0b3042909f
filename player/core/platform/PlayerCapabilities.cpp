// player/core/platform/PlayerCapabilities.cpp: the player's server
// string and the screen-resolution update of the legacy capabilities.
#include "player/core/platform/PlayerCapabilities.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/platform/CapabilityRecord.h"
#include "player/movie/ScriptPlayer.h"

namespace {

// The QMV version the platform is asked with before a root movie exists.
constexpr int kVersionWithoutRootMovie = 43;

} // namespace

PlayerCapabilities::PlayerCapabilities(CorePlayer& player)
    : m_player(player)
{
}

// Defined here because the header only forward-declares VexaString, and unique_ptr needs the
// complete type to delete it.
PlayerCapabilities::~PlayerCapabilities() = default;

void PlayerCapabilities::buildServerString()
{
    // Each build allocates a new string and destroys the old one, so a pointer obtained earlier
    // from serverString() dangles after a rebuild.
    m_serverString = std::make_unique<VexaString>("");
    CapabilityRecord record(m_player);
    record.formatServerString(m_player, *m_serverString);
}

int PlayerCapabilities::capabilityQMVVersion() const
{
    const ScriptPlayer* root = m_player.rootMovie();
    return root ? root->version() : kVersionWithoutRootMovie;
}

void PlayerCapabilities::updateScreenResolution(int32_t width, int32_t height)
{
    const ScriptPlayer* root = m_player.rootMovie();
    // Without a root movie or its URL the new resolution is dropped, not kept for later.
    if (!root || root->url().empty())
        return;
    LegacyScriptObject* global = m_player.getGlobalObject(false);
    if (!global)
        return;
    ScriptAtom system;
    // Each step down the path checks that the value is an object before objectValue() is taken; a
    // missing or replaced System or capabilities ends the update quietly.
    if (!m_player.getPropertyByName(global, "System", &system) || !system.isObject())
        return;
    ScriptAtom capabilities;
    if (!m_player.getPropertyByName(system.objectValue(), "capabilities", &capabilities)
        || !capabilities.isObject())
        return;
    LegacyScriptObject* object = capabilities.objectValue();
    object->setNumberByName("screenResolutionX", width);
    object->setNumberByName("screenResolutionY", height);
}
