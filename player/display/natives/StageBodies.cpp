// player/display/natives/StageBodies.cpp: the compiled members of
// vexa.display.Stage.
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/Stage.h"
#include "player/core/vm/PlatformNativeClasses.h"

namespace tvmplus {

bool Stage_dispatchEvent(StageObject* self, EventObject* p_event, MethodEnv* env)
{
    // The owner check, then the inherited body with this call's frame.
    self->requireOwnerPermissions();
    return EventDispatcher_dispatchEvent(self, p_event, env);
}

} // namespace tvmplus
