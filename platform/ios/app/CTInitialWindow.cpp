// platform/ios/app/CTInitialWindow.cpp
#include "platform/ios/app/CTInitialWindow.h"

CTInitialWindow::CTInitialWindow(CTWindow& window)
    : m_window(window)
{
    m_window.setScriptSide(this);
    tvmplus::WindowObject::setFactory(this);
}

CTInitialWindow::~CTInitialWindow()
{
    m_window.setScriptSide(nullptr);
    tvmplus::WindowObject::setFactory(nullptr);
    if (m_nativeWindow)
        m_nativeWindow->setPlatformWindow(nullptr);
}

tvmplus::Window* CTInitialWindow::makePlatformWindow(tvmplus::WindowObject* window, WindowInitOptionsData&)
{
    // The device has the one window.
    if (m_nativeWindow)
        return nullptr;
    m_nativeWindow = window;
    return this;
}

bool CTInitialWindow::closing(bool cancelable)
{
    return m_nativeWindow && m_nativeWindow->dispatchClosing(cancelable);
}

void CTInitialWindow::closed()
{
    if (m_nativeWindow)
        m_nativeWindow->dispatchClose();
}
