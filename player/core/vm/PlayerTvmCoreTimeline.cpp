// player/core/vm/PlayerTvmCoreTimeline.cpp: the script objects of
// timeline-placed nodes and the queued frame work that constructs them and
// runs frame scripts in a fixed order.
#include "player/core/vm/PlayerTvmCore.h"

#include <vector>

#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/core/vm/ScriptTimeoutScope.h"
#include "player/core/vm/SymbolClassTable.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus {

namespace {

constexpr int32_t kDisplayObjectClass = 470;
constexpr int32_t kShapeClass = 471;
constexpr int32_t kTextFieldClass = 483;
constexpr int32_t kMovieClipClass = 512;
constexpr int32_t kAdded = 7; // constant string "added"
constexpr int32_t kNotADisplayObject = 2022;

// The platform class a character of kind becomes without a class of its
// own; -1: none. Buttons, static and morph text, video and bitmaps take
// theirs once their classes exist.
int32_t defaultClassOfKind(int32_t kind)
{
    switch (kind) {
    case CharacterDefinition::kShape:
        return kShapeClass;
    case CharacterDefinition::kSprite:
    case CharacterDefinition::kLoadedMovieRoot:
    case CharacterDefinition::kMovieRoot:
        return kMovieClipClass;
    case CharacterDefinition::kEditText:
        return kTextFieldClass;
    default:
        return -1;
    }
}

} // namespace

void PlayerTvmCore::queueConstruction(SObject* node)
{
    if (!node || node->hasFlag(SObject::kConstructionPending))
        return;
    node->setFlag(SObject::kConstructionPending, true);
    m_constructionQueue.add(node);
}

void PlayerTvmCore::queueFrameScript(SObject* node)
{
    if (node)
        m_frameScriptQueue.add(node);
}

ScriptObject* PlayerTvmCore::constructTimelineObject(SObject* node, bool dispatchAdded)
{
    CharacterDefinition* character = node ? node->character() : nullptr;
    PlayerToplevel* toplevel = character ? getToplevel(character->movie) : nullptr;
    if (!toplevel)
        return nullptr;
    SymbolClassTable* symbols = symbolClasses(character->movie);
    ClassClosure* classObject = symbols ? symbols->classForCharacter(character) : nullptr;
    if (!classObject) {
        const int32_t number = defaultClassOfKind(character->kind);
        if (number < 0)
            return nullptr;
        classObject = toplevel->platformClass(number);
    }
    ScriptObject* made = nullptr;
    struct Constructing {
        SObject*& slot;
        Constructing(SObject*& s, SObject* node)
            : slot(s)
        {
            slot = node;
        }
        ~Constructing() { slot = nullptr; }
    };
    runReportingErrors(this, toplevel, nullptr, [&] {
        CodeContextFrameGuard frame(this, toplevel->codeContext());
        ScriptObject* object;
        {
            Constructing constructing(m_nodeBeingConstructed, node);
            object = classObject->newInstanceNoArgs();
        }
        if (!toplevel->platformClass(kDisplayObjectClass)->isInstance(object->toAtom()))
            toplevel->raiseBuiltinError(
                kClassTypeError, kNotADisplayObject, toplevel->traitsText(classObject->instanceTraits()));
        node->setScriptObject(object);
        made = object;
        if (dispatchAdded && m_eventDelivery)
            m_eventDelivery->dispatchEventOfType(object, constantString(kAdded), true, false);
    });
    return made;
}

void PlayerTvmCore::rebuildInTreeOrder(GCList<SObject*>& queue, bool frameScripts)
{
    // Mark the queued nodes, collect the top of each one's tree once, then
    // walk those trees depth first, taking the marked nodes in that order.
    GCList<SObject*> tops(gc(), 4);
    for (uint32_t i = 0; i < queue.length(); ++i) {
        SObject* node = queue.get(i);
        if (frameScripts && !(node->scriptObject() && node->frameScript))
            continue;
        node->setFlag(SObject::kQueued, true);
        SObject* top = node;
        while (!top->hasFlag(SObject::kStopClimbing) && top->parent())
            top = top->parent();
        if (tops.indexOf(top) < 0)
            tops.add(top);
    }
    queue.clear();
    std::vector<SObject*> pending;
    for (uint32_t t = 0; t < tops.length(); ++t) {
        pending.assign(1, tops.get(t));
        while (!pending.empty()) {
            SObject* node = pending.back();
            pending.pop_back();
            if (node->hasFlag(SObject::kQueued)) {
                node->setFlag(SObject::kQueued, false);
                queue.add(node);
            }
            // Children first to last: pushed last to first.
            std::vector<SObject*> children;
            for (SObject* child = node->firstChild(); child; child = child->nextSibling())
                children.push_back(child);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                pending.push_back(*it);
        }
    }
}

void PlayerTvmCore::constructQueued(SObject* node)
{
    if (!m_player->abortFlag() && !node->scriptObject()) {
        ScriptObject* made = constructTimelineObject(node, true);
        // A string instance name becomes a property of the parent's object.
        SObject* parent = node->parent();
        if (made && node->hasTextName() && parent && parent->scriptObject()
            && !node->hasFlag(SObject::kNoAutomaticNaming)) {
            const StringRep16* text = node->name().stringValue();
            String* name = internString(newStringUTF16(text->getChars(), text->length()));
            PlayerToplevel* toplevel = getToplevel(node->character()->movie);
            runReportingErrors(this, toplevel, nullptr,
                [&] { toplevel->setPublicProperty(parent->scriptObject()->toAtom(), name, made->toAtom()); });
        }
    }
    node->setFlag(SObject::kConstructionPending, false);
}

void PlayerTvmCore::executeQueuedActions()
{
    ScriptTimeoutScope timeout(this);
    if (m_verifyFailed)
        return;
    rebuildInTreeOrder(m_constructionQueue, false);
    while (!m_constructionQueue.isEmpty()) {
        SObject* node = m_constructionQueue.get(0);
        m_constructionQueue.removeAt(0);
        constructQueued(node);
    }
    rebuildInTreeOrder(m_frameScriptQueue, true);
    while (!m_frameScriptQueue.isEmpty()) {
        SObject* node = m_frameScriptQueue.get(0);
        m_frameScriptQueue.removeAt(0);
        PlayerToplevel* toplevel = node->character() ? getToplevel(node->character()->movie) : nullptr;
        if (toplevel && node->frameScript)
            runReportingErrors(this, toplevel, node->scriptObject(), [&] {
                CodeContextFrameGuard frame(this, toplevel->codeContext());
                node->frameScript();
            });
        // What the script queued is constructed before the next script.
        while (!m_constructionQueue.isEmpty()) {
            SObject* made = m_constructionQueue.get(0);
            m_constructionQueue.removeAt(0);
            constructQueued(made);
        }
    }
}

} // namespace tvmplus
