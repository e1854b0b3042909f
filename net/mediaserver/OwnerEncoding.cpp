// net/mediaserver/OwnerEncoding.cpp
#include "net/mediaserver/OwnerEncoding.h"

#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Picks the encoding by walking the owner's base classes until one has both a listed name and the
// right package, then reading the property from the owner itself.
bool isEncodingOwnerClass(const Traits* traits)
{
    static const char* const kClasses[] = { "NetConnection", "NetStream", "SharedObject" };
    for (; traits; traits = traits->base()) {
        // A class without a name or namespace is passed over, and the walk goes on with its base.
        if (!traits->name() || !traits->ns() || !traits->ns()->uri()
            || !traits->ns()->uri()->equalsLatin1("vexa.net"))
            continue;
        for (const char* name : kClasses)
            if (traits->name()->equalsLatin1(name))
                return true;
    }
    return false;
}

} // namespace

int32_t ownerObjectEncoding(ScriptObject* owner)
{
    constexpr int32_t kDefault = 3;
    // A null owner gets 3 as well.
    if (!owner || !isEncodingOwnerClass(owner->traits()))
        return kDefault;
    Toplevel* toplevel = owner->toplevel();
    TvmCore* core = toplevel->core();
    // The value is converted to int32 but not checked for range.
    return core->atomToInt32(
        toplevel->getPublicProperty(owner->toAtom(), core->internStringLatin1("objectEncoding")));
}

} // namespace tvmplus
