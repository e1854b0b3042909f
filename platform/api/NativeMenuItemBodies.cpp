// platform/api/NativeMenuItemBodies.cpp: the compiled members of
// NativeMenuItem.
#include "gen/platform/NativeMenuItem.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

void NativeMenuItem_construct(
    EventDispatcherObject* self, String* p_label, bool p_isSeparator, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    platformlib::NativeMenuItemSlotsAccess<> fields(self);
    fields.setLabel(p_label);
    fields.setIsSeparator(p_isSeparator);
    fields.setEnabled(true);
}

} // namespace tvmplus
