// platform/ios/ApplicationIdleTimer.cpp
#include "platform/ios/ApplicationIdleTimer.h"

#include <mutex>

namespace ApplicationIdleTimer {

namespace idletimer {

struct State {
    std::mutex lock;
    bool disabled = false;
    std::function<void(bool)> observer;
};

State& state()
{
    static State s;
    return s;
}

} // namespace idletimer

bool disabled()
{
    std::lock_guard hold(idletimer::state().lock);
    return idletimer::state().disabled;
}

void setDisabled(bool disabled)
{
    std::function<void(bool)> observer;
    {
        std::lock_guard hold(idletimer::state().lock);
        if (idletimer::state().disabled == disabled)
            return;
        idletimer::state().disabled = disabled;
        observer = idletimer::state().observer;
    }
    if (observer)
        observer(disabled);
}

void setObserver(std::function<void(bool disabled)> observer)
{
    std::lock_guard hold(idletimer::state().lock);
    idletimer::state().observer = std::move(observer);
}

} // namespace ApplicationIdleTimer
