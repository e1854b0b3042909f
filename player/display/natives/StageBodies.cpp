// player/display/natives/StageBodies.cpp: the compiled members of
// vexa.display.Stage.
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/Stage.h"
#include "player/core/vm/PlatformNativeClasses.h"

namespace tvmplus {

bool Stage_dispatchEvent(StageObject* self, EventObject* p_event, MethodEnv* env)
{
    // The owner check, then the inherited body with this call's frame. The
    // receiver is checked as a StageObject: an object of another native
    // class bound to a Stage's traits has no owner to check.
    auto* receiver = static_cast<EventDispatcherObject*>(static_cast<ScriptObject*>(self));
    if (auto* stage = dynamic_cast<StageObject*>(receiver))
        stage->requireOwnerPermissions();
    return EventDispatcher_dispatchEvent(receiver, p_event, env);
}

} // namespace tvmplus
