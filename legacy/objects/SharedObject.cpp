// legacy/objects/SharedObject.cpp
#include "legacy/objects/SharedObject.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"

void SharedObject::markChanged(LegacyScriptObject* object, ScriptAtom name, bool deleting)
{
    CorePlayer* player = object->player();
    if (!player)
        return;
    if (LegacyMemberRecord* record = object->findMember(name))
        if ((record->getAttributes() & kMemberDontEnum) && record->value.isUndefined())
            return;
    player->recordSharedObjectChange(object, name, deleting);
}
