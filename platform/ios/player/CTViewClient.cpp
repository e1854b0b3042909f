// platform/ios/player/CTViewClient.cpp
#include "platform/ios/player/CTViewClient.h"

#include "platform/ios/player/CTOrientationChain.h"
#include "platform/ios/player/CTPlayer.h"

#include <cstring>

namespace ctviewclient {

// Presents the device's window to the player's view. Full screen, orientation and aspect ratio go
// to an orientation chain when there is one; without it full screen falls back to the base class,
// orientations read "unknown" and requests to turn are dropped. The chain speaks in indexes and
// content in names, and two tables translate between them. The player's rendering level picks the
// kind of display context.
constexpr char16_t kPasswordMask = 0x25CF;

// The stage's names by the interface's index; the device names its own
// landscapes the other way round (its "left" is the interface's right).
constexpr const char* kOrientationNames[]
    = { "unknown", "default", "upsideDown", "rotatedRight", "rotatedLeft" };
constexpr const char* kDeviceOrientationNames[]
    = { "unknown", "default", "upsideDown", "rotatedLeft", "rotatedRight" };

// Content after this version keeps an interface that already has the
// aspect ratio it asks for.
constexpr int kTurnsOnlyWhenNeededAfter = 20;

const char* nameOf(const char* const (&names)[5], int64_t index)
{
    // Index 0 gives "unknown", but an index outside 0 to 4 gives "default".
    if (index < 0)
        return names[1];
    return index < 5 ? names[index] : names[1];
}

} // namespace ctviewclient

CTViewClient::CTViewClient(int32_t width, int32_t height, CTPlayer* player)
    : ViewClient(width, height)
    , m_player(player)
{
    fullScreenInteractive = true;
}

SRECT CTViewClient::getClientRect() const
{
    // The override counts in full screen only; otherwise the base class answers.
    if (!m_player || !isFullScreen() || !m_player->hasStageSizeOverride())
        return ViewClient::getClientRect();
    // Twips to whole pixels.
    const SRECT& source = m_player->stageSizeOverride();
    // Widened before the subtraction, as edges at -2000000000 and 2000000000 lie 4000000000 apart,
    // more than 32 signed bits hold.
    const int64_t width = (int64_t(source.xmax) - source.xmin) / 20;
    const int64_t height = (int64_t(source.ymax) - source.ymin) / 20;
    return SRECT { 0, saturateInt32(width), 0, saturateInt32(height) };
}

CTViewClient::ContextKind CTViewClient::contextKind(int32_t renderingLevel)
{
    switch (renderingLevel) {
    case 4:
        return ContextKind::ES3Surface;
    case 3:
        return ContextKind::ES2Surface;
    default:
        return ContextKind::LayerDrawable;
    }
}

DisplayContext* CTViewClient::createDisplayContext(
    View& view, bool useGPU, int32_t, const int32_t size[2], const int32_t[2])
{
    // Without a player level 1 is taken, which contextKind turns into LayerDrawable.
    const int32_t level = m_player ? m_player->renderingLevel() : 1;
    return makeContext(contextKind(level), view, useGPU, size);
}

void CTViewClient::maskPasswordCharacters(char16_t* characters, size_t count)
{
    // One mask for each UTF-16 unit, in place: the length stays, and a surrogate pair becomes two
    // masks.
    for (size_t i = 0; i < count; ++i)
        characters[i] = ctviewclient::kPasswordMask;
}

const char* CTViewClient::orientationName(int64_t index)
{
    return ctviewclient::nameOf(ctviewclient::kOrientationNames, index);
}

int64_t CTViewClient::orientationIndex(const char* name)
{
    if (!name)
        return 0;
    // Starts at 1, so the text "unknown" ends at 0 like null and unlisted names.
    for (int64_t index = 1; index < 5; ++index)
        if (std::strcmp(name, ctviewclient::kOrientationNames[index]) == 0)
            return index;
    return 0;
}

const char* CTViewClient::deviceOrientationName(int64_t index)
{
    return ctviewclient::nameOf(ctviewclient::kDeviceOrientationNames, index);
}

bool CTViewClient::isFullScreen() const
{
    return m_chain ? m_chain->isFullScreen() : ViewClient::isFullScreen();
}

void CTViewClient::setFullScreen(bool on)
{
    if (!m_chain) {
        ViewClient::setFullScreen(on);
        return;
    }
    // The chain is called only for a change; asking for the present state again does nothing.
    if (on != m_chain->isFullScreen())
        m_chain->setFullScreen(on);
}

const char* CTViewClient::orientation() const
{
    return orientationName(m_chain ? m_chain->orientation() : 0);
}

void CTViewClient::setOrientation(const char* name)
{
    if (m_chain)
        m_chain->setOrientation(orientationIndex(name));
}

const char* CTViewClient::deviceOrientation() const
{
    // The other table is used here: index 3 reads "rotatedLeft", while orientation() calls it
    // "rotatedRight".
    return deviceOrientationName(m_chain ? m_chain->deviceOrientation() : 0);
}

void CTViewClient::setAspectRatio(const char* name)
{
    if (!m_chain)
        return;
    const bool newer = m_player && m_player->rootMovieVersion() > ctviewclient::kTurnsOnlyWhenNeededAfter;
    // Read before setAspectRatio goes to the same chain, so the tests below see the orientation
    // from before this request.
    const int64_t pending = m_chain->pendingOrientation();
    const std::string_view aspect = name ? name : "";
    if (aspect == "portrait") {
        m_chain->setAspectRatio(1);
        // Up to version 20 the interface is turned regardless. Later content turns only out of a
        // landscape: pending 3 goes to 1, pending 2 stays upside down.
        if (!newer || pending == 3 || pending == 4)
            m_chain->setOrientation(1);
    } else if (aspect == "landscape") {
        m_chain->setAspectRatio(2);
        // The mirror case: for later content pending 1 or 2 goes to 3, while pending 4 stays.
        if (!newer || pending == 1 || pending == 2)
            m_chain->setOrientation(3);
    } else {
        // Null, "any" and every other text end here, and nothing is turned.
        m_chain->setAspectRatio(3);
    }
}
