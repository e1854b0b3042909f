// player/core/vm/ProductManagerObject.cpp
#include "player/core/vm/ProductManagerObject.h"

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

// Constructs the product manager object, passing through the base constructor before storing the
// shared flag, and answers from the player's restriction whether the class is allowed.
void ProductManagerObject::ctor(String*, bool shared)
{
    m_shared = shared;
}

// The script half's constructor: the base's, then the native ctor.
void ProductManager_construct(ProductManagerObject* self, String* p_name, bool p_shared, MethodEnv* env)
{
    BodyScope s(env);
    Atom argv[2] = { self->toAtom(), kNullObjectAtom };
    // The count of 0 passes no arguments, only the receiver; the base must be set up before ctor
    // runs.
    callSuperConstructor(env, self->toAtom(), 0, argv);
    self->ctor(p_name, p_shared);
}

bool ProductManagerClass::getIsAllowed()
{
    return !PlayerTvmCore::of(core())->player()->restrictsProductManager();
}

} // namespace tvmplus
