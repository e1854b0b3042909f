// player/movie/ScriptThreadTimeline.cpp: playing, stopping, seeking and
// advancing a timeline, its ShowFrame and its frame labels. Tags are
// processed one at a time by processTag (ScriptThreadDispatch.cpp).
#include "legacy/objects/ActionContext.h"
#include "legacy/objects/ActionList.h"
#include "legacy/objects/LegacyEventLabel.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/display/DisplayList.h"
#include "player/display/PlaceInfo.h"
#include "player/display/PlayerRebuilds.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/TagCodes.h"
#include "runtime/workers/VMSafepointScope.h"

#include <algorithm>
#include <optional>
#include <string>
#include <strings.h>

namespace {

// Clip events whose handler calls follow their own rules.
constexpr uint32_t kLoadClipEvent = 0x1;
constexpr uint32_t kKeyDownClipEvent = 0x40;
constexpr uint32_t kKeyUpClipEvent = 0x80;

bool aborting(const CorePlayer* player)
{
    return player && player->abortFlag();
}

// Every thread of the subtree at node skips its next advance.
void skipNextAdvanceBelow(SObject* node)
{
    if (!node)
        return;
    if (ScriptThread* thread = node->thread(); thread && thread->rootObject() == node)
        thread->setFlag(ScriptThread::kSkipNextAdvance, true);
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        skipNextAdvanceBelow(child);
}

} // namespace

bool ScriptThread::runsTX3() const
{
    const ScriptPlayer* owner = movie();
    return owner && owner->isTX3();
}

bool ScriptThread::forcesLegacyMode() const
{
    const ScriptPlayer* owner = movie();
    const ScriptPlayer* root = m_player ? m_player->rootMovie() : nullptr;
    if (!owner)
        return false;
    // 1. The levels the player makes for itself (its internal ones and the
    // hidden movie of the legacy global object) are no load by script.
    for (const ScriptPlayer* level = root ? root->nextLevel() : nullptr; level; level = level->nextLevel()) {
        const int32_t number = level->levelNumber();
        if (number != ScriptPlayer::kGlobalLevel
            && (number < ScriptPlayer::kFirstInternalLevel || number > ScriptPlayer::kFirstInternalLevel + 2))
            return true;
    }
    // 2. The root movie's own timeline is no load by script.
    if (owner == root)
        return false;
    // 3. A worker's movie is the root of its worker's player, and a request
    // that gives a movie its domain is a Loader's (level 0): rules 2 and 6
    // answer for them.
    // 4. A movie on a level of its own was loaded by script.
    if (owner->levelNumber() != 0)
        return true;
    // 5, 6. A preloaded movie, an extension's library, or one with a
    // loader, is no load by script.
    if (owner->loadFlags() & (ScriptPlayer::kLoadPreloadMovie | ScriptPlayer::kLoadExtensionLibrary))
        return false;
    return owner->loader() == nullptr;
}

void ScriptThread::stop()
{
    setFlag(kPlaying, false);
    setFlag(kPlayRequested, false);
    stopStreamSound();
    notifyVideoPlayState(false);
}

void ScriptThread::play(bool rewindAtEnd)
{
    setFlag(kStarted, true);
    if (!hasFlag(kLoop) && rewindAtEnd && m_currentFrame >= m_totalFrames - 1)
        seekToFrame(0);
    setFlag(kPlaying, true);
    setFlag(kPlayRequested, true);
    notifyVideoPlayState(true);
}

void ScriptThread::seekToFrame(int32_t frame)
{
    setFlag(kPlaying, false);
    setFlag(kPlayRequested, false);
    stopStreamSound();
    notifyVideoPlayState(false);
    seek(std::max(frame, 0), true);
    // Content of version 9 and earlier shows the frame just reached once
    // before the threads below advance.
    if (runsTX3() && movie()->version() <= 9)
        skipNextAdvanceBelow(m_rootObject);
}

int ScriptThread::runTagsToFrame(int32_t frame)
{
    if (aborting(m_player))
        return kAborting;
    if (m_currentFrame >= frame)
        return kTagDone;
    int result = kTagDone;
    do
        result = processTag();
    while (result == kTagDone && m_currentFrame < frame);
    if (result == kWait && hasFlag(kWaitingForData))
        m_wantedFrame = frame;
    return result;
}

int ScriptThread::seek(int32_t frame, bool rebuild)
{
    // 1. A thread with a status keeps it; nothing runs before the header.
    if (m_status != 0)
        return m_status;
    ScriptPlayer* owner = movie();
    if (!owner || !owner->player())
        return kNoMovie;
    if (!owner->headerParsed())
        return kWait;
    // 2. No movie is a level movie here: every thread runs its control tags.
    if (hasFlag(kRemovingThread))
        return kTagDone;
    // 3. A movie's own thread makes its root node; a sprite's thread whose
    // instance is gone has nothing to place into.
    if (!m_rootObject) {
        if (owner != this)
            return kNoRootObject;
        CharacterDefinition* root = owner->createCharacter(CharacterDefinition::kMovieRootId);
        if (root)
            root->kind = CharacterDefinition::kMovieRoot;
        else
            root = owner->findCharacter(CharacterDefinition::kMovieRootId);
        PlaceInfo info;
        info.matrix.setIdentity(m_player);
        info.character = root;
        info.depth = m_depth;
        info.flags = PlaceInfo::kHasCharacter | PlaceInfo::kHasMatrix;
        if (runsTX3())
            info.name = m_player->internString(("root" + std::to_string(m_player->nextRootNumber())).c_str());
        DisplayList* list = m_displayList ? m_displayList : m_player->mainDisplayList();
        SObject* top = list ? list->top() : m_player->displayTop();
        SObject* node = root ? m_player->placeObject(top, info) : nullptr;
        if (!node)
            return kNoRootObject;
        setFlag(kRootCreated, true);
        m_rootObject = node;
        if (runsTX3())
            node->autoNamed = true;
        node->setThread(this);
    }
    // 4. While the tags run, a focused text field they make again gets
    // its selection and scroll back.
    DisplayList* list = m_displayList ? m_displayList : m_player->mainDisplayList();
    m_player->snapshotFocusedText(list);
    struct Forget {
        CorePlayer* player;
        DisplayList* list;
        ~Forget() { player->forgetFocusedText(list); }
    } forget { m_player, list };
    // 5. Run the tags up to the frame; a rebuild goes there its own way.
    if (!rebuild)
        return runTagsToFrame(frame);
    int result;
    if (frame < m_currentFrame) {
        // 6. Backward: replay from the first tag, silently up to the frame
        // before the goal.
        m_reader.setPosition(m_startPosition);
        m_reader.clearError();
        m_currentFrame = -1;
        m_currentLabel = nullptr;
        setFlag(kEnded, false);
        m_player->rebuilds().beginRebuild(m_rootObject);
        setFlag(kSilent, true);
        setFlag(kStarted, true);
        runTagsToFrame(frame - 1);
        setFlag(kSilent, false);
        result = runTagsToFrame(frame);
        m_player->rebuilds().endRebuild();
        return result;
    }
    // 7. Forward or staying: a seek to the current frame runs nothing.
    setFlag(kSilent, true);
    setFlag(kStarted, true);
    runTagsToFrame(frame - 1);
    setFlag(kSilent, false);
    return runTagsToFrame(frame);
}

bool ScriptThread::idleInWalk() const
{
    if (hasFlag(kSkipNextAdvance))
        return false;
    if (hasFlag(kRemovingThread) || m_destroyed)
        return true;
    return !hasFlag(kPlaying) && runsTX3();
}

void ScriptThread::noteWalkState()
{
    if (m_player && m_registryIndex)
        m_player->threadRegistry().markThreadIdle(m_registryIndex, idleInWalk());
}

void ScriptThread::advanceFrame(int32_t step)
{
    // 1, 2. Skip one advance when asked, and none for a thread going away.
    if (hasFlag(kSkipNextAdvance)) {
        setFlag(kSkipNextAdvance, false);
        return;
    }
    if (hasFlag(kRemovingThread) || m_destroyed)
        return;
    // 3. The clip hears its enterFrame event.
    fireClipEvent(2);
    // 4, 5. Only a playing clip moves on, no further than the frames loaded.
    if (!hasFlag(kPlaying))
        return;
    int32_t goal = int32_t(int64_t(m_currentFrame) + step > INT32_MAX ? INT32_MAX : m_currentFrame + step);
    if (ScriptPlayer* owner = movie(); owner == this)
        goal = std::min(goal, owner->framesLoaded());
    // 6, 7. The tags run at a safepoint of the VM they may call into.
    int result;
    {
        CorePlayer::VMBinding* binding = m_player ? m_player->vmBinding() : nullptr;
        tvmplus::TvmCore* core = binding ? binding->vmCore() : nullptr;
        std::optional<tvmplus::VMSafepointScope> safepoint;
        if (core)
            safepoint.emplace(core);
        result = seek(goal, false);
    }
    if (result == kWait)
        return;
    if (result < 0) {
        stopStreamSound();
        setFlag(kPlaying, false);
        return;
    }
    if (result == kTimelineEnded) {
        stopStreamSound();
        if (hasFlag(kLoop) && m_currentFrame != 0) {
            seek(0, true);
            return;
        }
        setFlag(kPlaying, false);
        // An image's timeline has nothing more to show: the frame driver
        // no longer visits it.
        if (m_player && playsNonMovieContent())
            m_player->threadRegistry().unregisterThread(this);
    }
}

void ScriptThread::showFrame()
{
    // 1. Decode the bytecode blocks the frame brought.
    decodeBytecodeBlocks();
    // 2. Count the frame as shown.
    ++m_currentFrame;
    // 3. Run the frame's scripts, unless the thread is silent.
    CorePlayer::VMBinding* binding = m_player ? m_player->vmBinding() : nullptr;
    if (hasFlag(kSilent) || !m_rootObject || !binding)
        return;
    SObject* node = m_rootObject;
    if (!runsTX3()) {
        // A legacy movie a Loader shows: its root's object (the Loader's
        // content) is made with the frame's constructions. Its own code
        // runs no frame scripts of this generation.
        if (ScriptPlayer* owner = movie(); owner == this && owner->loader() && !node->scriptObject())
            binding->enqueueConstruct(node);
        return;
    }
    if (movie() == this) {
        if (!node->scriptObject()) {
            binding->enqueueConstruct(node);
            binding->enqueueFrameScripts(node);
        } else if (binding->hasFrameScripts(node)) {
            binding->enqueueFrameScripts(node);
        }
    } else if (node->scriptObject() && binding->hasFrameScripts(node)) {
        binding->enqueueFrameScripts(node);
    }
}

bool ScriptThread::fireClipEvent(uint32_t kind, int32_t keyCode, bool menuForm)
{
    // Newer content hears only the load-like kinds.
    if (runsTX3() && !(kind & 0x101))
        return false;
    if (kind == 2)
        m_firedClipEvents = 0;
    if (ClipEventList::isOnceEventFired(m_firedClipEvents, kind))
        return false;
    ClipEventList::markClipEventFired(m_firedClipEvents, kind);
    bool queued = m_clipEvents.queueEventActions(m_player, this, kind, keyCode, false, nullptr);
    // Clips of version 6 on also answer through their legacy object: a
    // button-like event seeks the clip to its label, and a handler the
    // object has for the event is called. Newer content runs no legacy
    // handler, though level 0's object of such a root has a sandbox.
    const int32_t index = ClipEventList::eventIndex(kind);
    if (!m_player || index < 0 || runsTX3() || m_player->clipMovieVersion(this) < 6)
        return queued;
    if (const char* label = buttonStateLabel(index, menuForm)) {
        const int32_t frame = findLabel(label, 0, false);
        if (frame >= 0)
            seekToFrame(frame);
    }
    const LegacyScriptObject* object = m_player->clipScriptObject(this);
    const bool handles = kind == kLoadClipEvent || (object && (object->clipEventBits() & kind));
    // Keys go to the clip that has the focus.
    const bool keyEvent = kind == kKeyDownClipEvent || kind == kKeyUpClipEvent;
    if (!handles
        || (keyEvent && !(m_rootObject && m_displayList && m_displayList->focusNode() == m_rootObject)))
        return queued;
    ActionList* queue = m_player->actionList(
        kind == ClipEventList::kInitializeEvent ? CorePlayer::kConstructQueue : CorePlayer::kNormalQueue);
    if (!queue)
        return queued;
    // The queue refuses a call it cannot run (no security context).
    const ActionRecord* last = queue->tail();
    queue->queueAction(m_player, nullptr, 0, this, index, nullptr, nullptr, 0x7FFFFFFF, nullptr);
    return queue->tail() != last || queued;
}

bool ScriptThread::fireDataEvent()
{
    if (!m_player)
        return false;
    constexpr uint32_t kDataEventKind = 0x40000;
    ActionList* list = ActionList::create(m_player->gc());
    m_clipEvents.queueEventActions(m_player, this, kDataEventKind, 0, false, list);
    if (!list->head())
        return false;
    // The frame owns the list, and its blocks go with it: they run while
    // the frame is current (no block's bytes are decoded; a debugger
    // session holding the player is handed the run), then the frame that
    // was current is again.
    ActionContext* frame = ActionContext::create(m_player, 0);
    frame->setBody(list);
    ActionContext* const previous = m_player->currentActionContext();
    m_player->setCurrentActionContext(frame);
    m_player->doActions(1);
    m_player->setCurrentActionContext(previous);
    m_player->doActions(0);
    return true;
}

namespace {

// Walks a timeline's tags from its first, the timeline's own position left
// where it is: visit(frame, text) for each FrameLabel that has text, frame
// counting the ShowFrame tags before it. Ends when visit answers true (1),
// at the end tag (0), at a tag not arrived yet (kTagIncomplete) or a broken
// header (below 0).
template <class Visit> int32_t walkFrameLabels(const ScriptThread& thread, Visit&& visit)
{
    BitReader scan;
    scan.attach(thread.reader().buffer(), thread.startPosition(), thread.reader().end());
    int32_t frames = 0;
    for (;;) {
        const int32_t code = scan.readTagHeader(thread.limit());
        if (code <= 0)
            return code;
        if (code == kTagShowFrame) {
            ++frames;
        } else if (code == kTagFrameLabel) {
            if (const char* text = scan.readString(); text && visit(frames, text))
                return 1;
            scan.clearError();
        }
        scan.setPosition(scan.end());
    }
}

} // namespace

int32_t ScriptThread::findLabel(const char* name, int32_t firstFrame, bool caseSensitive)
{
    if (!name || !m_reader.buffer())
        return -1;
    int32_t found = -1;
    const int32_t ended = walkFrameLabels(*this, [&](int32_t frame, const char* text) {
        if (frame < firstFrame
            || (caseSensitive ? std::strcmp(text, name) != 0 : strcasecmp(text, name) != 0))
            return false;
        found = frame;
        return true;
    });
    if (ended < 0 && ended != StreamReader::kTagIncomplete && m_player)
        m_player->abortExecution();
    return found;
}

const char* ScriptThread::labelAtFrame(int32_t frame)
{
    if (frame < 0 || !m_reader.buffer())
        return nullptr;
    const char* found = nullptr;
    walkFrameLabels(*this, [&](int32_t at, const char* text) {
        if (at == frame)
            found = text;
        return at >= frame;
    });
    return found;
}

std::vector<SceneData::Label> ScriptThread::frameLabels()
{
    std::vector<SceneData::Label> labels;
    if (m_reader.buffer())
        walkFrameLabels(*this, [&](int32_t frame, const char* text) {
            labels.push_back({ frame, text });
            return false;
        });
    return labels;
}
