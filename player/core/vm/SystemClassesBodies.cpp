// player/core/vm/SystemClassesBodies.cpp: the script halves of the system
// classes: the package function vscommand, System.totalMemory,
// Security.sandboxType and the PermissionError class.
#include "gen/platform/PermissionError.h"
#include "gen/platform/PlatformScripts.h"
#include "gen/platform/Security.h"
#include "gen/platform/System.h"
#include "gen/platform/VSCommand.h"
#include "net/access/SecurityContext.h"
#include "net/access/security/SandboxTypes.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/SystemClass.h"
#include "player/core/vm/VSCommandClass.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

void SystemClasses_vscommand(Atom, String* p_command, String* p_args, MethodEnv* env)
{
    auto* toplevel = static_cast<PlayerToplevel*>(env->toplevel());
    static_cast<VSCommandClass*>(toplevel->platformClass(platformlib::classes::VSCommand))
        ->_vscommand(p_command, p_args);
}

uint32_t System_get_totalMemory(SystemClass* self, MethodEnv*)
{
    return doubleToUint32(self->getTotalMemoryNumber());
}

String* Security_get_sandboxType(ClassClosure*, MethodEnv* env)
{
    SecurityContext* caller = static_cast<PlayerToplevel*>(env->toplevel())->currentSecurityContext();
    const char* name = caller ? sandboxTypeName(caller->sandboxType()) : nullptr;
    return name ? env->toplevel()->core()->newStringLatin1(name) : nullptr;
}

void PermissionError_construct(ErrorObject* self, String* p_message, Atom p_id, MethodEnv*)
{
    const int32_t id = self->core()->atomToInt32(p_id);
    self->initialise(p_message ? p_message->toAtom() : kNullStringAtom, intToAtom(id),
        self->toplevel()->builtinClass(kClassError));
}

// "PermissionError: '" + message + "'"
String* PermissionError_toString(ErrorObject* self, MethodEnv*)
{
    TvmCore* core = self->core();
    String* text = core->concatStrings(
        core->newStringLatin1("PermissionError: '"), core->atomToString(self->message()));
    return core->concatStrings(text, core->newStringLatin1("'"));
}

} // namespace tvmplus
