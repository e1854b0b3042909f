// platform/ios/player/HeadlessWindow.cpp
#include "platform/ios/player/HeadlessWindow.h"

#include "platform/ios/player/HeadlessDisplay.h"
#include "player/input/View.h"

HeadlessWindow::HeadlessWindow(const WindowInitOptionsData& options, int64_t value)
    : m_options(options)
    , m_value(value)
{
}

void HeadlessWindow::setSize(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
}

SRECT HeadlessWindow::getBounds() const
{
    return SRECT { 0, m_width, 0, m_height };
}

void HeadlessWindow::setBounds(const SRECT& bounds)
{
    setSize(bounds.xmax - bounds.xmin, bounds.ymax - bounds.ymin);
}

void HeadlessWindow::setX(int32_t x)
{
    SRECT bounds = getBounds();
    bounds.xmax += x - bounds.xmin;
    bounds.xmin = x;
    setBounds(bounds);
}

void HeadlessWindow::setY(int32_t y)
{
    SRECT bounds = getBounds();
    bounds.ymax += y - bounds.ymin;
    bounds.ymin = y;
    setBounds(bounds);
}

void HeadlessWindow::setWidth(int32_t width)
{
    SRECT bounds = getBounds();
    bounds.xmax = bounds.xmin + width;
    setBounds(bounds);
}

void HeadlessWindow::setHeight(int32_t height)
{
    SRECT bounds = getBounds();
    bounds.ymax = bounds.ymin + height;
    setBounds(bounds);
}

void HeadlessWindow::createDisplay(std::unique_ptr<HeadlessWindow> window, View& view)
{
    view.setClient(std::make_unique<HeadlessDisplay>(std::move(window)));
}

void HeadlessWindow::attachDisplay(std::unique_ptr<PlayerWindow> self, View& view)
{
    createDisplay(std::unique_ptr<HeadlessWindow>(static_cast<HeadlessWindow*>(self.release())), view);
}
