// player/core/CorePlayerRenderMode.cpp: the render mode and the
// depth-and-stencil choice, read once from the application descriptor.
#include "platform/ios/CTAppDescriptor.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/input/View.h"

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
            // Stored, not set: views that store no mode of their own
            // read the player's, and none has a context made in another.
            m_renderMode = i;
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
    // Each view in another mode drops its display context, so that its
    // next frame makes one in the new mode. A view that never stored a
    // mode reads the player's, so the views go first.
    DisplayListIterator lists(*m_displayLists);
    while (DisplayList* list = lists.next()) {
        View& view = list->view();
        if (view.getRenderMode() == mode)
            continue;
        view.setRenderMode(mode);
        view.releaseDisplayContext(View::kRenderModeChanged);
    }
    if (mode != m_renderMode)
        m_renderMode = mode;
}
