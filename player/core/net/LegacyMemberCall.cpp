// player/core/net/LegacyMemberCall.cpp: calls of legacy function members
// by name.
#include "player/core/net/LegacyMemberCall.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "player/core/CorePlayer.h"

bool callLegacyMember(CorePlayer* player, LegacyScriptObject* object, ScriptThread* target, const char* name,
    const ScriptAtom* arguments, int32_t count)
{
    if (!object)
        return false;
    LegacyMemberRecord* member = object->findMemberByName(name);
    LegacyScriptObject* holder = object;
    // Entered only when the object itself lacks the member. The depth limit ends the walk even if
    // the prototype chain loops back on itself.
    for (int depth = 0; !member && depth < LegacyScriptObject::kMaxPrototypeDepth; ++depth) {
        holder = holder->getProtoObject();
        if (!holder)
            break;
        member = holder->findMemberByName(name);
    }
    if (!member || !member->value.isObject())
        return false;
    TessicStack& stack = player->stack(CorePlayer::kArgumentStack);
    // Last argument first: the callee pops them in order.
    for (int32_t i = count - 1; i >= 0; --i)
        stack.push(arguments[i]);
    // The call is made on object, not on holder, so an inherited function still runs for the
    // object it was asked of.
    if (player->callFunction(object, target, member->value.objectValue(), count, false))
        player->doActions(1);
    // One entry comes off whatever count was, as the callee has taken the arguments; no result
    // reaches the caller.
    stack.pop();
    return true;
}
