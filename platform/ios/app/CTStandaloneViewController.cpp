// platform/ios/app/CTStandaloneViewController.cpp
#include "platform/ios/app/CTStandaloneViewController.h"

#include "platform/ios/MainRunLoop.h"
#include "platform/ios/app/CTStandaloneView.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/ios/player/CTViewClient.h"
#include "player/display/DisplayList.h"

#include <cstring>

namespace standalonecontroller {

constexpr uint32_t kPortraits = 6;
constexpr uint32_t kLandscapes = 24;
constexpr uint32_t kAll = 30;

uint32_t maskOf(int64_t orientation)
{
    return orientation >= 1 && orientation <= 4 ? 1u << orientation : 0;
}

bool isLandscape(int64_t orientation)
{
    return orientation == 3 || orientation == 4;
}

// One single orientation allowed: the current one instead, once known.
uint32_t singleOrCurrent(uint32_t mask, int64_t current)
{
    if ((mask == 8 || mask == 2) && current >= 1 && current <= 4)
        return maskOf(current);
    return mask;
}

} // namespace standalonecontroller

CTStageViewController* CTStandaloneViewController::stageViewController() const
{
    return m_viewCache ? &m_viewCache->stageViewController() : nullptr;
}

void CTStandaloneViewController::stageLoaded()
{
    m_stageLoadCodeReady = true;
    // A turn in progress shows the stage when it ends.
    if (m_reorienting)
        return;
    if (m_viewCache) {
        m_viewCache->updateLayout(true);
        m_viewCache->syncBackgroundColor();
    }
    MainRunLoop::main().schedule(0, [this] { unhideView(); });
}

void CTStandaloneViewController::unhideView()
{
    if (m_stageLoaded)
        return;
    m_stageLoaded = true;
    if (m_pendingOrientation != 0 && m_pendingOrientation != m_orientation)
        setOrientation(m_pendingOrientation);
    // A tablet that follows the device turns to it now.
    const int64_t device = s_deviceOrientation;
    if (m_autoOrients && m_pad && device >= 1 && device <= 4 && device != m_orientation
        && shouldAutorotateToInterfaceOrientation(device))
        setOrientation(device);
    if (m_host.stageShown)
        m_host.stageShown();
}

void CTStandaloneViewController::setOrientation(int64_t orientation)
{
    if (m_stageLoaded && !m_reorienting && orientation != 0 && orientation != m_orientation) {
        m_reorienting = true;
        const int64_t before = m_orientation;
        // The device's status bar takes no room in the turn (its frame's
        // size is 0 on every system this shell serves).
        const CTViewRotationContext::Rect noBar {};
        m_willHideStatusBar = !isFullScreen();
        m_context.emplace(m_viewCache ? m_viewCache->bounds() : CTViewRotationContext::Rect {},
            CGAffineTransform {}, before, orientation, noBar, noBar, kStatusBarTurnSeconds);
        // The animation ends at once; the view then has the turned bounds
        // (the turn's own layout below lays it out).
        turnTo(orientation);
        const CTViewRotationContext::Rect& turned = m_context->newBounds();
        if (m_viewCache && !(m_viewCache->bounds() == turned))
            m_viewCache->setFrame(
                { m_viewCache->frame().x, m_viewCache->frame().y, turned.width, turned.height });
        if (m_willHideStatusBar)
            hideStatusBar(true);
        m_orientation = orientation;
        didReorientFromOrientation(before);
    }
    m_pendingOrientation = orientation;
}

void CTStandaloneViewController::turnTo(int64_t orientation)
{
    // The view takes the stage's colour around it as the turn starts.
    if (m_viewCache)
        m_viewCache->willReorient();
    if (m_host.turnWindow)
        m_host.turnWindow(orientation);
}

uint32_t CTStandaloneViewController::supportedInterfaceOrientations() const
{
    using namespace standalonecontroller;
    if (m_stageLoaded || !m_pad) {
        uint32_t mask = 0;
        switch (m_aspectRatio) {
        case 3:
            mask = m_autoOrients ? kAll : 2;
            break;
        case 2:
            mask = m_autoOrients ? kLandscapes : 8;
            break;
        case 1:
            mask = m_autoOrients ? kPortraits : 2;
            break;
        default:
            return 0;
        }
        return singleOrCurrent(mask, m_orientation);
    }
    switch (m_aspectRatio) {
    case 3:
        return m_autoOrients ? kAll : singleOrCurrent(2, m_orientation);
    case 2:
        return kLandscapes;
    case 1:
        return kPortraits;
    default:
        return 0;
    }
}

bool CTStandaloneViewController::shouldAutorotateAsPerAspectRatio(int64_t orientation) const
{
    if (m_aspectRatio == 1 && standalonecontroller::isLandscape(orientation))
        return false;
    if (m_aspectRatio == 2)
        return orientation != 1 && orientation != 2;
    return true;
}

bool CTStandaloneViewController::shouldAutorotateToInterfaceOrientation(int64_t orientation)
{
    bool accepted = false;
    if (m_stageLoaded && m_autoOrients) {
        if (m_reorienting || !shouldAutorotateAsPerAspectRatio(orientation))
            return false;
        // Older content may prevent the turn from its changing event.
        if (m_apiLevel <= 23 && orientation != m_orientation && m_host.orientationChanging
            && m_host.orientationChanging(
                CTViewClient::orientationName(m_orientation), CTViewClient::orientationName(orientation)))
            return false;
        accepted = true;
    } else if (m_stageLoaded) {
        accepted = orientation == m_orientation;
    } else if (m_hasDefaultOrientation) {
        if (!m_pad && !m_autoOrients && (orientation == 2 || orientation == 4))
            return false;
        if (standalonecontroller::isLandscape(orientation))
            accepted = m_aspectRatio == 2;
        else if (orientation == 1 || orientation == 2)
            accepted = m_aspectRatio != 2;
    } else {
        accepted = m_autoOrients;
    }
    return accepted;
}

bool CTStandaloneViewController::deviceDidRotate(int64_t orientation)
{
    s_deviceOrientation = orientation;
    if (orientation < 1 || orientation > 4 || orientation == m_orientation)
        return false;
    if (!shouldAutorotate()
        || !(supportedInterfaceOrientations() & standalonecontroller::maskOf(orientation)))
        return false;
    if (!shouldAutorotateToInterfaceOrientation(orientation))
        return false;
    // The system's turn: newer content hears that it is coming, and the
    // turn happens whatever it does.
    if (m_apiLevel >= 25 && m_host.orientationChanging)
        m_host.orientationChanging(
            CTViewClient::orientationName(m_orientation), CTViewClient::orientationName(orientation));
    m_pendingOrientation = orientation;
    m_reorienting = true;
    turnTo(orientation);
    const int64_t from = m_orientation;
    m_orientation = m_pendingOrientation;
    didReorientFromOrientation(from);
    return true;
}

void CTStandaloneViewController::setFullScreen(bool value)
{
    if (isFullScreen() == value)
        return;
    if (m_reorienting) {
        m_fullScreenChangePending = true;
        return;
    }
    hideStatusBar(value);
    // The root view takes its place for the new state (fitted to a source
    // rectangle in full screen) before the view hears of the change.
    if (m_viewCache)
        m_viewCache->stageView().updateFullScreenRect();
    if (m_host.fullScreenChanged)
        m_host.fullScreenChanged(isFullScreen());
}

void CTStandaloneViewController::didReorientFromOrientation(int64_t from)
{
    m_reorienting = false;
    // The bar hidden for the turn comes back before a change asked for
    // meanwhile is weighed: that change is the opposite of the state
    // content saw, not of the turn's own.
    if (m_willHideStatusBar) {
        hideStatusBar(false);
        m_willHideStatusBar = false;
    }
    if (m_fullScreenChangePending) {
        m_fullScreenChangePending = false;
        setFullScreen(!isFullScreen());
    }
    if (m_stageLoaded) {
        if (m_viewCache)
            m_viewCache->layoutAfterTurn();
        if (m_host.orientationChange)
            m_host.orientationChange(
                CTViewClient::orientationName(from), CTViewClient::orientationName(m_orientation));
        return;
    }
    if (m_stageLoadCodeReady)
        MainRunLoop::main().schedule(0, [this] { stageLoaded(); });
}

uint32_t CTStandaloneViewController::windowOrientations(const char* declaredAspectRatio,
    int64_t statusBarOrientation, const CTStandaloneViewController* controller)
{
    using namespace standalonecontroller;
    const char* declared = declaredAspectRatio ? declaredAspectRatio : "";
    uint32_t mask = std::strcmp(declared, "landscape") == 0 ? kLandscapes
        : std::strcmp(declared, "portrait") == 0            ? kPortraits
                                                            : kAll;
    if (isLandscape(statusBarOrientation))
        mask |= kLandscapes;
    else if (statusBarOrientation == 1 || statusBarOrientation == 2)
        mask |= kPortraits;
    else
        mask = kAll;
    if (!controller)
        return mask;
    switch (controller->aspectRatio()) {
    case 1:
        return mask | kPortraits;
    case 2:
        return mask | kLandscapes;
    case 3:
        return kAll;
    default:
        return mask;
    }
}
