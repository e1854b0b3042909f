// text/classic/natives/StaticTextBodies.cpp: StaticText's constructor and
// its text.
#include "text/classic/natives/StaticTextObject.h"

#include "player/core/vm/PlatformNativeClasses.h"
#include "player/display/SObject.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <climits>
#include <string>

namespace tvmplus {

// Only the player makes static texts: it constructs the object of a node it
// has placed, which the native half has taken over by now. An object script
// makes got a detached node of its own instead, with no text to show, so its
// construction is refused.
void StaticText_construct(StaticTextObject* self, MethodEnv* env)
{
    BodyScope s(env);
    SObject* node = self->node();
    if (!node || node->hasFlag(SObject::kScriptCreated))
        platformlib::StaticText_class(self->toplevel())->throwCantInstantiate();
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

String* StaticTextObject::getText()
{
    SObject* at = node();
    if (!at)
        return nullptr;
    const std::u16string separator = at->getContentVersion() >= 10 ? u"\n" : u"";
    std::u16string text;
    if (!SObject::getStaticText(at, 0, INT32_MAX, separator, &text, nullptr))
        return nullptr;
    return core()->newStringUTF16(text.data(), int32_t(text.size()));
}

} // namespace tvmplus
