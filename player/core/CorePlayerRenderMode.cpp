// player/core/CorePlayerRenderMode.cpp: the render mode and the
// depth-and-stencil choice, read once from the application descriptor.
#include "platform/ios/CTAppDescriptor.h"
#include "player/core/CorePlayer.h"

#include <cstring>

namespace {

const char* const kRenderModeNames[] = { "auto", "cpu", "gpu", "direct" };

} // namespace

int32_t CorePlayer::getRenderMode()
{
    if (m_renderModeRead)
        return m_renderMode;
    if (m_primordialPlayer && m_primordialPlayer != this)
        return m_primordialPlayer->getRenderMode();
    readRenderModeFromDescriptor();
    return m_renderMode;
}

void CorePlayer::readRenderModeFromDescriptor()
{
    const CTAppDescriptor* descriptor = applicationDescriptor();
    const CTAppDescriptor::Element* root = descriptor ? descriptor->root() : nullptr;
    // Without a root the next call tries again.
    if (!root)
        return;
    const CTAppDescriptor::Element* window = root->child("initialWindow");
    const CTAppDescriptor::Element* mode = window ? window->child("renderMode") : nullptr;
    if (mode) {
        for (int32_t i = 0; i < 4; ++i) {
            if (mode->text != kRenderModeNames[i])
                continue;
            setRenderMode(i);
            if (i == kRenderDirect) {
                const CTAppDescriptor::Element* depth = window->child("depthAndStencil");
                // Compared as a whole and case-sensitively: "TRUE" is false.
                m_depthAndStencil = filterDepthAndStencil(depth && depth->text == "true");
                m_depthAndStencilSet = true;
            }
            break;
        }
    }
    m_renderModeRead = true;
}

void CorePlayer::setRenderMode(int32_t mode)
{
    // Views take the new mode from the display lists when they exist.
    if (mode != m_renderMode)
        m_renderMode = mode;
}
