// platform/ios/gameinput/GameController.cpp
#include "platform/ios/gameinput/GameController.h"

#include <utility>
#include <vector>

namespace {

std::vector<std::pair<const void*, GameController::Observer>>& observers()
{
    static std::vector<std::pair<const void*, GameController::Observer>> list;
    return list;
}

void tell(GameController& controller, bool connected)
{
    // Iterates over a copy, so that an observer adding or removing observers while it is told does
    // not invalidate the loop's iterators; such a change counts from the next call.
    const auto listed = observers();
    for (const auto& observer : listed)
        observer.second(controller, connected);
}

} // namespace

GameController::GameController(std::string vendorName, int profile)
    : m_vendorName(std::move(vendorName))
    , m_profile(profile)
{
}

bool GameController::hasElement(int index) const
{
    // A gamepad has the pad, four buttons and two shoulders; the extended
    // one adds the sticks and the triggers.
    if (index < 1)
        return false;
    if (m_profile == 2)
        return index <= 16;
    return m_profile == 1 && index <= 10;
}

void GameController::setValueChangedHandler(int index, ValueHandler handler)
{
    // An empty handler, such as the nullptr a device passes when it disconnects, removes the
    // entry, so every stored handler can be called.
    if (handler)
        m_handlers[index] = std::move(handler);
    else
        m_handlers.erase(index);
}

void GameController::report(int index, double value)
{
    auto found = m_handlers.find(index);
    if (found != m_handlers.end())
        found->second(value);
}

void GameController::pressPause()
{
    if (m_paused)
        m_paused();
}

void GameController::addObserver(const void* owner, Observer observer)
{
    observers().emplace_back(owner, std::move(observer));
}

void GameController::removeObserver(const void* owner)
{
    auto& list = observers();
    // erase() returns the iterator after the removed entry, so adjacent entries of one owner all
    // go.
    for (auto it = list.begin(); it != list.end();)
        it = it->first == owner ? list.erase(it) : it + 1;
}

void GameController::connect(GameController& controller)
{
    tell(controller, true);
}

void GameController::disconnect(GameController& controller)
{
    // The controller must still exist here: an announced device clears its handlers through it
    // while being told.
    tell(controller, false);
}
