// player/core/legacy/CorePlayerClassRegistry.cpp: the class registered for
// a library symbol (the registries are PlayerClassRegistry's), and the
// constructor a placed display object runs.
#include "legacy/objects/ActionList.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/RegisteredClassTable.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/SecurityContext.h"
#include "net/access/security/SecurityDomainRecord.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/legacy/PlayerClassRegistry.h"
#include "player/core/net/PlayerPreloads.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"

#include <memory>

namespace {

// The global class a built-in kind of node constructs with, or null.
const char* builtInClassName(int32_t kind)
{
    switch (kind) {
    case CharacterDefinition::kButton:
        return "Button";
    case CharacterDefinition::kEditText:
        return "TextField";
    case CharacterDefinition::kVideo:
        return "Video";
    default:
        return nullptr;
    }
}

} // namespace

void CorePlayer::sharePreloadClassRegistry(SecurityContext* context)
{
    SecurityDomainRecord* record = context ? context->domainRecord(0) : nullptr;
    if (record && m_preloads->m_preloadClassRegistry && !record->legacyClassRegistry())
        record->setLegacyClassRegistry(m_preloads->m_preloadClassRegistry);
}

LegacyScriptObject* CorePlayer::findRegisteredClass(const char* alias)
{
    RegisteredClassTable* registry = m_classRegistries->classRegistry(false);
    if (!registry || !alias || !*alias)
        return nullptr;
    return registry->find(internString(alias), isCaseSensitive());
}

void CorePlayer::constructPlacedObject(SObject* node)
{
    LegacyScriptObject* object = node ? clipObject(node) : nullptr;
    if (!object)
        return;
    SecurityContextScope scope(this, object->getSecurityContextPtr());
    const int32_t kind = node->characterType();
    LegacyScriptObject* constructor = nullptr;
    if (kind == CharacterDefinition::kSprite) {
        const CharacterDefinition* character = node->character();
        if (character && !character->exportName.empty())
            constructor = findRegisteredClass(character->exportName.c_str());
        if (!constructor) {
            // A plain clip: MovieClip's prototype, no constructor call.
            if (LegacyScriptObject* prototype = globalClassPrototype("MovieClip"))
                object->setProto(ScriptAtom::object(prototype), 0);
            return;
        }
    } else if (const char* className = builtInClassName(kind)) {
        LegacyScriptObject* global = getGlobalObject(false);
        LegacyMemberRecord* record = global ? global->findMemberByName(className) : nullptr;
        const ScriptAtom value = record ? record->value.resolved() : ScriptAtom::undefined();
        if (value.isObject() && value.objectValue()->isFunction())
            constructor = value.objectValue();
    }
    // Without a constructor the object keeps the form clipObject gave it.
    if (!constructor)
        return;
    TessicStack& stack = this->stack(kArgumentStack);
    const uint32_t depth = stack.depth();
    callFunctionAndRun(object, node->thread(), ScriptAtom::undefined(), 0, true, constructor, 0, 0);
    while (stack.depth() > depth)
        stack.pop();
    // The root of a timeline without frame actions of its own gets an empty
    // block, so that its load events run.
    ScriptThread* thread = node->thread();
    if (thread && thread->rootObject() == node && !node->frameScript)
        actionList(kNormalQueue)
            ->queueAction(this, nullptr, 0, thread, -1, object->getSecurityContextPtr(), nullptr, 0, nullptr);
}
