// platform/ios/player/CTWindow.cpp
#include "platform/ios/player/CTWindow.h"

#include "platform/ios/MainRunLoop.h"
#include "platform/ios/player/CTPlayer.h"
#include "player/core/PlayerEntry.h"
#include "runtime/gc/GC.h"

#include <atomic>
#include <cstdint>

namespace ctwindow {
std::atomic<bool (*)()> g_systemExitQuery { nullptr };

bool inSystemExit()
{
    bool (*query)() = g_systemExitQuery;
    return query && query();
}
} // namespace ctwindow

CTWindow::CTWindow(CTPlayer* player)
    : m_player(player)
    , m_self(std::make_shared<CTWindow*>(this))
{
}

CTWindow::~CTWindow()
{
    *m_self = nullptr;
}

void CTWindow::setSystemExitQuery(bool (*query)())
{
    ctwindow::g_systemExitQuery = query;
}

void CTWindow::close()
{
    if (m_closed || m_closing)
        return;
    m_closing = true;
    if (ctwindow::inSystemExit()) {
        idleClose();
        return;
    }
    std::shared_ptr<CTWindow*> self = m_self;
    MainRunLoop::main().schedule(0, [self] {
        if (CTWindow* window = *self)
            window->idleClose();
    });
}

void CTWindow::idleClose()
{
    enterPlayer(m_player, [&] {
        if (m_scriptSide && m_scriptSide->closing(!ctwindow::inSystemExit())) {
            // Kept open: a later request may close it.
            m_closing = false;
            return;
        }
        dispose();
    });
}

void CTWindow::dispose()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_scriptSide)
        m_scriptSide->closed();
    if (m_closeCallback)
        m_closeCallback(*this);
    if (m_player && m_player->gc())
        m_player->gc()->collect();
}

void CTWindow::activate()
{
    if (m_closed || m_closing)
        return;
    m_visible = true;
    if (m_uiWindow)
        m_uiWindow->makeKeyAndVisible();
}

void CTWindow::orderToFront()
{
    if (m_closed || m_closing)
        return;
    if (m_uiWindow)
        m_uiWindow->makeKeyAndVisible();
}

void CTWindow::show()
{
    if (!m_visibilityLocked)
        m_visible = true;
}

void CTWindow::hide()
{
    if (!m_visibilityLocked)
        m_visible = false;
}

void CTWindow::getBounds(int32_t& width, int32_t& height) const
{
    width = m_uiWindow ? int32_t(m_uiWindow->width) : 0;
    height = m_uiWindow ? int32_t(m_uiWindow->height) : 0;
}

void CTWindow::setSize(double width, double height)
{
    if (!m_uiWindow)
        return;
    m_uiWindow->width = width;
    m_uiWindow->height = height;
}
