// player/display/CorePlayerPlacedNodes.cpp: the construction-time
// initialisation of a newly placed node and its subtree.
#include "legacy/objects/ActionList.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayScriptHooks.h"
#include "player/display/SObject.h"
#include "player/display/SObjectScriptQueries.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

namespace {

bool constructsAtOnce(const SObject* node, bool immediateConstruction)
{
    switch (node->characterType()) {
    case CharacterDefinition::kButton:
    case CharacterDefinition::kEditText:
    case CharacterDefinition::kVideo:
        return true;
    default:
        return immediateConstruction && node->hasFlag(SObject::kScriptCreated);
    }
}

bool isSpriteOrMovieRoot(const SObject* node)
{
    return node->characterType() == CharacterDefinition::kSprite
        || node->characterType() == CharacterDefinition::kLoadedMovieRoot;
}

} // namespace

void CorePlayer::initPlacedNode(SObject* node)
{
    CharacterDefinition* character = node ? node->character() : nullptr;
    ScriptPlayer* movie = character ? character->movie : nullptr;
    if (!movie)
        return;
    // 1. Newer content constructs its objects in the VM binding's frame
    // step, when the parent's object asks for its children.
    if (movie->isTX3()) {
        SObject* parent = node->parent();
        const SObjectScriptQueries* queries = sobjectScriptQueries();
        if (parent && parent->scriptObject() && queries && queries->constructsChildren
            && queries->constructsChildren(parent->scriptObject()) && m_displayHooks)
            m_displayHooks->queueConstruction(node);
        return;
    }
    if (movie->version() < 6)
        return;
    // 2. Initialise the node's timeline once, constructing its object now or later.
    ScriptThread* thread = node->thread();
    if (thread && !node->hasFlag(SObject::kInitialised)) {
        node->setFlag(SObject::kInitialised, true);
        if (constructsAtOnce(node, immediateConstruction)) {
            // A clip made at once shows its first frame before its object
            // is made; older content's timeline then skips its next
            // advance.
            if (isSpriteOrMovieRoot(node)) {
                ThreadHandleRef held(thread);
                thread->seek(0, false);
                if (held.died())
                    return;
                if (movie->version() < 10)
                    thread->setFlag(ScriptThread::kSkipNextAdvance, true);
            }
            // Outside a running construction the node and its ancestors are
            // marked for its duration, and the guard is this player's.
            const bool outermost = !m_constructingPlacedNode;
            if (outermost) {
                for (SObject* at = node; at; at = at->parent())
                    at->setFlag(SObject::kConstructing, true);
                m_constructingPlacedNode = true;
            }
            node->setFlag(SObject::kConstructing, true);
            // Its legacy object, with the prototype of its kind's global
            // class or of the class registered for its symbol.
            constructPlacedObject(node);
            if (outermost) {
                for (SObject* at = node; at; at = at->parent())
                    at->setFlag(SObject::kConstructing, false);
                m_constructingPlacedNode = false;
            } else {
                node->setFlag(SObject::kConstructing, false);
            }
        } else if (isSpriteOrMovieRoot(node)) {
            // An entry without code: it runs the clip's construction.
            actionList(kConstructQueue)
                ->queueAction(this, nullptr, 0, thread, -1, nullptr, nullptr, 0x7FFFFFFF, nullptr);
        }
    }
    // 3. Then its children, in list order.
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        initPlacedNode(child);
}
