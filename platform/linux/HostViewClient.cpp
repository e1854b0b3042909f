// platform/linux/HostViewClient.cpp
#include "platform/linux/HostViewClient.h"

#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/player/CTPlayer.h"
#include "render/gpu/EAGLDisplayPlatform.h"
#include "render/gpu/SoftwareDisplayContext.h"
#include "render/gpu/device/CGPixelSurface.h"
#include "render/gpu/device/CTPlayerConfiguration.h"

HostViewClient::HostViewClient(int32_t width, int32_t height, CTPlayer* player, unsigned long window)
    : ViewClient(width, height)
    , m_player(player)
    , m_layer(width, height)
{
    m_layer.setNativeWindow(window);
}

void HostViewClient::setStageSize(int32_t width, int32_t height)
{
    setClientRect(SRECT { 0, width, 0, height });
    setFitRect(SRECT { 0, width, 0, height });
    m_layer.setPixelSize(width, height);
}

HostViewClient::~HostViewClient()
{
    if (m_ownContext && EAGLContext::currentContext() == m_ownContext.get())
        EAGLContext::setCurrentContext(nullptr);
}

std::shared_ptr<EAGLContext> HostViewClient::softwareContext()
{
    std::shared_ptr<EAGLContext> main = m_player ? m_player->mainContext() : nullptr;
    if (main && main->api() == EAGLContext::kAPI1)
        return main;
    // A player at a GPU level has no API 1 context: when its GPU display
    // context could not be made, software presents on one of our own.
    if (!m_ownContext)
        m_ownContext = EAGLContext::create(EAGLContext::kAPI1);
    return m_ownContext;
}

DisplayContext* HostViewClient::createDisplayContext(
    View& view, bool useGPU, int32_t, const int32_t size[2], const int32_t[2])
{
    m_layer.setPixelSize(size[0], size[1]);
    if (useGPU) {
        // The player's main context is a GPU one exactly when its engine is.
        const int32_t engine = m_player ? m_player->renderingLevel() : CTPlayerConfiguration::kEngineSoftware;
        return createGLDisplayContext(
            view, engine, size, m_player, m_player ? m_player->mainContext() : nullptr, &m_layer);
    }
    auto context = std::make_unique<SoftwareDisplayContext>(
        &view, size[0], size[1], CTPlayerConfiguration::pixelFormat(), softwareContext(), &m_layer);
    if (!context->createSurfaceBitmap())
        return nullptr;
    return context.release();
}

PixelSurface* HostViewClient::createPixelSurface(
    int32_t width, int32_t height, int32_t format, uint32_t flags)
{
    return createCpuPixelSurface(this, width, height, format, flags);
}
