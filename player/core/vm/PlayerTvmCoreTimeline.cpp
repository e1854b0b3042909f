// player/core/vm/PlayerTvmCoreTimeline.cpp: the script objects of
// timeline-placed nodes and the queued frame work that constructs them and
// runs frame scripts in a fixed order.
#include "player/core/vm/PlayerTvmCore.h"

#include <vector>

#include "gen/platform/PlatformBlock.h"
#include "player/core/ApplicationHooks.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/vm/ActivityScope.h"
#include "player/core/vm/PlayerActivityNames.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/core/vm/ScriptTimeoutScope.h"
#include "player/core/vm/SymbolClassTable.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListEvents.h"
#include "player/display/DisplayListManager.h"
#include "player/display/DisplayScriptHooks.h"
#include "player/display/SObject.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ContentSniffing.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/workers/VMSafepointScope.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <vector>

namespace tvmplus {

namespace {

namespace classes = platformlib::classes;

constexpr int32_t kAdded = 7; // constant string "added"
constexpr int32_t kAddedToStage = 8;
constexpr int32_t kNotADisplayObject = 2022;

// The platform class a character of kind becomes without a class of its
// own; -1: none. Video takes its class once it exists.
int32_t defaultClassOfKind(int32_t kind)
{
    switch (kind) {
    case CharacterDefinition::kShape:
        return classes::Shape;
    case CharacterDefinition::kMorphShape:
        return classes::MorphShape;
    case CharacterDefinition::kBitmapShape:
        return classes::Bitmap;
    case CharacterDefinition::kSprite:
    case CharacterDefinition::kLoadedMovieRoot:
    case CharacterDefinition::kMovieRoot:
        return classes::MovieClip;
    case CharacterDefinition::kEditText:
        return classes::TextField;
    case CharacterDefinition::kStaticText:
        return classes::StaticText;
    case CharacterDefinition::kButton:
        return classes::SimpleButton;
    default:
        return -1;
    }
}

bool isSpriteKind(int32_t kind)
{
    return kind == CharacterDefinition::kSprite || kind == CharacterDefinition::kLoadedMovieRoot;
}

// The movie whose root node node is, or null.
ScriptPlayer* movieRootedAt(SObject* node)
{
    ScriptThread* thread = node->thread();
    ScriptPlayer* movie = thread ? thread->movie() : nullptr;
    return movie && movie == thread && movie->rootObject() == node ? movie : nullptr;
}

} // namespace

void PlayerTvmCore::queueConstruction(SObject* node)
{
    SObject* parent = node ? node->parent() : nullptr;
    if (parent && parent->scriptObject())
        queueConstructionAlways(node);
}

void PlayerTvmCore::queueConstructionAlways(SObject* node)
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

void PlayerTvmCore::forgetQueuedNodes(SObject* subtree)
{
    for (GCList<SObject*>* queue : { &m_constructionQueue, &m_frameScriptQueue })
        for (uint32_t i = queue->length(); i-- > 0;)
            if (SObject* node = queue->get(i); subtree->contains(node)) {
                node->setFlag(SObject::kConstructionPending, false);
                queue->removeAt(i);
            }
}

CharacterDefinition* PlayerTvmCore::giveRootCharacter(SObject* root, ScriptPlayer* movie)
{
    if (root->character())
        return root->character();
    CharacterDefinition* character = movie->createCharacter(CharacterDefinition::kMovieRootId);
    if (character)
        character->kind = CharacterDefinition::kMovieRoot;
    else
        character = movie->findCharacter(CharacterDefinition::kMovieRootId);
    if (character)
        root->setCharacter(character);
    return character;
}

ScriptObject* PlayerTvmCore::constructTimelineObject(SObject* node, bool dispatchAdded)
{
    CharacterDefinition* character = node ? node->character() : nullptr;
    if (!character && node)
        if (ScriptPlayer* movie = movieRootedAt(node))
            character = giveRootCharacter(node, movie);
    PlayerToplevel* toplevel = character ? getToplevel(character->movie) : nullptr;
    if (!toplevel)
        return nullptr;
    ClassClosure* classObject = characterClass(character->movie, character);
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
    // The code runs in the movie of the nearest timeline at or above the
    // node (a clip of a loaded movie placed in another's timeline runs its
    // own movie's code context), else the character's.
    PlayerCodeContext* running = toplevel->codeContext();
    for (SObject* at = node; at; at = at->parent())
        if (ScriptThread* timeline = at->thread()) {
            if (PlayerCodeContext* found = timeline->movie() ? movieCodeContext(timeline->movie()) : nullptr)
                running = found;
            break;
        }
    runReportingErrors(this, toplevel, nullptr, [&] {
        CodeContextFrameGuard frame(this, running);
        // The display object takes the node while it is made; an object
        // abandoned (an error of its constructor, an abort, a termination)
        // leaves the node as it found it.
        struct Abandon {
            SObject* node;
            ScriptObject* before;
            bool kept = false;
            ~Abandon()
            {
                if (!kept && node->scriptObject() != before)
                    node->setScriptObject(before);
            }
        } abandon { node, node->scriptObject() };
        ScriptObject* object;
        {
            Constructing constructing(m_nodeBeingConstructed, node);
            object = classObject->newInstanceNoArgs();
        }
        // An out-of-memory abort that began while the constructor ran goes
        // on through the collector's abort path to the player's entry, never
        // into the object's set-up or an error report.
        if (VHgc::GCHeap* heap = VHgc::GCHeap::instance();
            heap && (heap->status() == VHgc::MemoryStatus::Abort || m_player->outOfMemoryAbortRequested()))
            heap->abortOutOfMemory();
        if (!toplevel->platformClass(classes::DisplayObject)->isInstance(object->toAtom()))
            toplevel->raiseBuiltinError(
                kClassTypeError, kNotADisplayObject, toplevel->traitsText(classObject->instanceTraits()));
        // A worker asked to end ends here, before the object is used.
        if (interruptReason() == kWorkerTermination || pendingInterruptReason() == kWorkerTermination)
            throwTermination(toplevel);
        node->setScriptObject(object);
        abandon.kept = true;
        made = object;
        if (dispatchAdded && m_eventDelivery) {
            m_eventDelivery->dispatchEventOfType(object, constantString(kAdded), true, false);
            // On a stage, the object and the children constructed before it
            // enter it together: their broadcast listeners are registered
            // and each hears "addedToStage".
            if (DisplayList* list = m_player->displayListManager().listShowing(node)) {
                if (DisplayScriptHooks* hooks = m_player->displayScriptHooks()) {
                    hooks->registerBroadcastListeners(node, list);
                    hooks->dispatchEventOfTypeToSubtree(node, "addedToStage");
                } else {
                    m_eventDelivery->dispatchEventOfType(object, constantString(kAddedToStage), false, false);
                }
            }
        }
        // A sprite's timeline plays only under a MovieClip.
        if (isSpriteKind(character->kind) && node->thread()
            && !toplevel->platformClass(classes::MovieClip)->isInstance(object->toAtom()))
            node->thread()->stop();
    });
    return made;
}

void PlayerTvmCore::rebuildInTreeOrder(GCList<SObject*>& queue, bool frameScripts)
{
    // A single node is in tree order already: a goto that queued one
    // (or none) walks no tree.
    if (queue.length() <= 1) {
        if (queue.length() == 1 && frameScripts && !hasDueFrameScript(queue.get(0)))
            queue.clear();
        return;
    }
    // Mark the queued nodes, collect the top of each one's tree once, then
    // walk those trees depth first, taking the marked nodes in that order.
    GCList<SObject*> tops(gc(), 4);
    for (uint32_t i = 0; i < queue.length(); ++i) {
        SObject* node = queue.get(i);
        if (frameScripts && !hasDueFrameScript(node))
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
            const size_t first = pending.size();
            for (SObject* child = node->firstChild(); child; child = child->nextSibling())
                pending.push_back(child);
            std::reverse(pending.begin() + std::ptrdiff_t(first), pending.end());
        }
    }
}

void PlayerTvmCore::constructQueued(SObject* node, GCList<SObject*>& newRoots)
{
    if (!m_player->abortFlag() && !node->scriptObject()) {
        // The root of a legacy movie is seen through a TVM1Movie object.
        ScriptPlayer* rooted = movieRootedAt(node);
        ScriptObject* made = rooted && !rooted->isTX3() ? wrapLegacyRoot(getToplevel(rooted), node)
                                                        : constructTimelineObject(node, true);
        // A movie's root: announced after the frame; a Loader gets it as its
        // content (a loaded image: its bitmap).
        ScriptPlayer* movie = made ? rooted : nullptr;
        if (movie && !(m_movieLoading && m_movieLoading->isPlaceholder(movie))) {
            newRoots.add(node);
            if (m_movieLoading && m_movieLoading->hasLoader(movie)) {
                ScriptObject* content = made;
                SObject* first = node->firstChild();
                // The bitmap, not the root, is what a Loader of an image shows.
                if (first && first->character() && content::isImageKind(first->character()->imageFormat)
                    && first->scriptObject())
                    content = first->scriptObject();
                m_movieLoading->setLoaderContent(movie, content);
            }
        }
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

void PlayerTvmCore::announceNewRoot(SObject* root)
{
    ScriptPlayer* movie = movieRootedAt(root);
    if (!movie)
        return;
    movie->setRootAnnounced(true);
    const bool ownRoot = movie == m_player->rootMovie();
    if (m_movieLoading)
        runReportingErrors(this, getToplevel(movie), root->scriptObject(), [&] {
            if (m_movieLoading->hasLoader(movie))
                m_movieLoading->loaderContentInitialised(movie);
            else if (ownRoot)
                m_movieLoading->rootInitialised(movie);
        });
    // The player's own movie has placed its first frame: the main player's
    // launch is complete.
    const ApplicationHooks* hooks = applicationHooks();
    if (ownRoot && isMainPlayer() && hooks && hooks->launchComplete)
        hooks->launchComplete(m_player, root->scriptObject());
}

void PlayerTvmCore::broadcastToDisplayLists(FrameEvent event)
{
    // A listener may add or remove a display list: the walk then ends, and a
    // list removed under its own broadcast hears nothing more.
    DisplayListManager& manager = m_player->displayListManager();
    DisplayListIterator lists(manager);
    while (DisplayList* list = lists.next()) {
        // The list's owner, the stage, is the current target of its events.
        ScriptObject* owner = list->top()->scriptObject();
        if (event == FrameEvent::Enter) {
            dispatchEnterFrame(owner, &list->events());
            continue;
        }
        if (event == FrameEvent::Exit) {
            dispatchExitFrame(owner, &list->events());
            continue;
        }
        dispatchFrameConstructed(owner, &list->events());
        if (manager.contains(list))
            dispatchFrameLabelEvents(owner, &list->events());
    }
}

void PlayerTvmCore::dispatchEnterFrameToDisplayLists()
{
    broadcastToDisplayLists(FrameEvent::Enter);
}

void PlayerTvmCore::executeQueuedActions()
{
    ActivityScope activity(this, kExecuteQueuedActivity);
    if (debugger() && m_player->debugger().isHalted())
        return;
    VHgc::TelemetrySpan span(gc()->telemetry(), ".tx.actions");
    ScriptTimeoutScope timeout(this);
    if (m_verifyFailed)
        return;
    // Other workers' shared-memory tasks may run while script runs here.
    VMSafepointScope safepoint(this);
    GCList<SObject*> newRoots(gc(), 2);
    constructAllQueued(newRoots);
    broadcastToDisplayLists(FrameEvent::Constructed);
    runFrameScriptQueue(newRoots);
    broadcastToDisplayLists(FrameEvent::Exit);
    for (uint32_t i = 0; i < newRoots.length(); ++i)
        announceNewRoot(newRoots.get(i));
}

void PlayerTvmCore::runQueuedFrameScripts()
{
    // Most gotos queue nothing: no list is made then for roots that nothing
    // constructed can give.
    if (m_constructionQueue.isEmpty() && m_frameScriptQueue.isEmpty())
        return;
    GCList<SObject*> newRoots(gc(), 2);
    constructAllQueued(newRoots);
    runFrameScriptQueue(newRoots);
    for (uint32_t i = 0; i < newRoots.length(); ++i)
        announceNewRoot(newRoots.get(i));
}

void PlayerTvmCore::constructAllQueued(GCList<SObject*>& newRoots)
{
    rebuildInTreeOrder(m_constructionQueue, false);
    while (!m_constructionQueue.isEmpty()) {
        SObject* node = m_constructionQueue.get(0);
        m_constructionQueue.removeAt(0);
        constructQueued(node, newRoots);
    }
}

bool PlayerTvmCore::hasDueFrameScript(SObject* node)
{
    if (!node || !node->scriptObject())
        return false;
    if (node->frameScript)
        return true;
    auto* dispatcher = dynamic_cast<EventDispatcherObject*>(node->scriptObject());
    return dispatcher && dispatcher->hasFrameScriptNow();
}

void PlayerTvmCore::runFrameScriptQueue(GCList<SObject*>& newRoots)
{
    rebuildInTreeOrder(m_frameScriptQueue, true);
    while (!m_frameScriptQueue.isEmpty()) {
        SObject* node = m_frameScriptQueue.get(0);
        m_frameScriptQueue.removeAt(0);
        PlayerToplevel* toplevel = node->character() ? getToplevel(node->character()->movie) : nullptr;
        if (toplevel && node->frameScript) {
            runReportingErrors(this, toplevel, node->scriptObject(), [&] {
                CodeContextFrameGuard frame(this, toplevel->codeContext());
                node->frameScript();
            });
        } else if (toplevel && node->scriptObject() && node->thread()) {
            // A clip's own frame scripts report their errors themselves; a
            // goto one of them asked for happens after it.
            if (auto* clip = dynamic_cast<EventDispatcherObject*>(node->scriptObject())) {
                CodeContextFrameGuard frame(this, toplevel->codeContext());
                clip->runFrameScript(node->thread()->currentFrame());
                clip->runPendingGoto();
            }
        }
        // What the script queued is constructed before the next script.
        while (!m_constructionQueue.isEmpty()) {
            SObject* made = m_constructionQueue.get(0);
            m_constructionQueue.removeAt(0);
            constructQueued(made, newRoots);
        }
    }
}

} // namespace tvmplus
