// platform/ios/app/CTDefaultImageViewController.cpp
#include "platform/ios/app/CTDefaultImageViewController.h"

#include <utility>

CTDefaultImageViewController::CTDefaultImageViewController(
    CTLaunchImage& selection, LaunchOrientationSink& application)
    : m_selection(selection)
    , m_application(application)
{
}

void CTDefaultImageViewController::loadView(bool hasDefaultOrientation, bool wantsLandscape)
{
    m_hasLaunchCompleted = false;
    m_image = m_selection.currentLaunchImage();
    m_hasView = true;
    if (hasDefaultOrientation)
        m_application.storeLaunchOrientation(wantsLandscape ? 3 : 1);
    m_listening = true;
}

void CTDefaultImageViewController::deviceDidRotate(int32_t orientation)
{
    // Only the first usable report is followed.
    if (!m_listening || orientation < 1 || orientation > 4)
        return;
    m_application.setStatusBarOrientation(orientation);
    m_selection.device().statusBarOrientation = orientation;
    if (m_hasView)
        m_image = m_selection.defaultImageForDeviceOrientation(orientation);
    m_application.storeLaunchOrientation(orientation);
    m_listening = false;
}

std::optional<LaunchImage> CTDefaultImageViewController::detachImageView()
{
    m_hasView = false;
    return std::exchange(m_image, std::nullopt);
}

void CTDefaultImageViewController::stageLoaded()
{
    m_hasLaunchCompleted = true;
    m_hasView = false;
    m_image.reset();
}
