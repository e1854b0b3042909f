// player/display/natives/MovieClipObject.cpp
#include "player/display/natives/MovieClipObject.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "gen/platform/FrameLabel.h"
#include "gen/platform/MovieClip.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Scene.h"
#include "player/core/vm/FrameLabelObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/natives/LegacyDisplayProperties.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/AtomSlotView.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/HeapHashtable.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

// Turns script calls on a clip into seeks of its node's timeline thread and runs the scripts
// attached to frames. The goto methods end in goToFrame, which seeks at once or, inside one of
// this clip's frame scripts, records the request for runPendingGoto. Scene data, when the timeline
// has any, gives the offset between script's frame numbers and timeline frames. Frame scripts sit
// in a hash table or in a borrowed list of method ids, and hasFrameScript and runFrameScript use
// whichever is present.
constexpr int32_t kTooFewArguments = 2001;
constexpr int32_t kSceneNotFound = 2108;
constexpr int32_t kLabelNotFound = 2109;
constexpr int32_t kNullReference = 1009;
// From this version on, the frame scripts of a goto's new frame run before
// the goto returns.
constexpr int kImmediateFrameScriptsVersion = 10;

// A decimal number as a whole text (sign, digits, one point, exponent):
// what a frame given as text means when it is no label.
bool parseDecimal(const std::string& text, double* out)
{
    // strtod skips leading white space, so " 3" has to be turned away here. The cast matters
    // because isspace is undefined for negative char values.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return false;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be used up: "12" and "1e2" pass, "12px" stops at the p and fails, and
    // "1e999" fails as out of range.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value))
        return false;
    // strtod also reads hexadecimal and "inf"/"nan" forms.
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' || c == 'e'
                || c == 'E'))
            return false;
    *out = value;
    return true;
}

int32_t saturatingFrame(double value)
{
    // Converting a NaN or an out-of-range double to int32_t is undefined, so NaN becomes 0 and the
    // rest is clamped first: 3e9 gives INT32_MAX and -2.7 gives -2.
    if (std::isnan(value))
        return 0;
    return int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

MovieClipObject::MovieClipObject(VTable* vtable, ScriptObject* delegate)
    : SpriteObject(vtable, delegate)
{
    // A clip the timeline placed plays until script says otherwise.
    if (ScriptThread* thread = timeline())
        m_playing = thread->isPlaying();
}

bool MovieClipObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    SpriteObject::gcTrace(gc, cursor);
    // The own script list needs no trace: it is a span of plain indexes and method ids without
    // heap pointers.
    gc->traceObjectPointer(m_frameScripts);
    return false;
}

ScriptThread* MovieClipObject::timeline() const
{
    // Null both without a node and for a node without a thread, so callers test this one result.
    return node() ? node()->thread() : nullptr;
}

const SceneData* MovieClipObject::scenes() const
{
    ScriptThread* thread = timeline();
    const SceneData* data = thread ? thread->sceneData() : nullptr;
    // An empty scene list is reported as no scene data, which lets callers index scenes without
    // checking the size first.
    return data && !data->scenes.empty() ? data : nullptr;
}

int32_t MovieClipObject::currentSceneIndex() const
{
    const SceneData* data = scenes();
    if (!data)
        return 0;
    const int32_t frame = timeline()->currentFrame();
    int32_t index = 0;
    // The last scene that starts at or before the frame wins, which relies on scenes being ordered
    // by offset. With offsets 0, 10 and 25, frame 12 gives index 1; a frame before the first
    // offset gives 0.
    for (size_t i = 0; i < data->scenes.size(); ++i)
        if (data->scenes[i].offset <= frame)
            index = int32_t(i);
    return index;
}

int32_t MovieClipObject::sceneOffset(int32_t index) const
{
    const SceneData* data = scenes();
    // The index is not checked: when scene data exists it must be a valid scene index.
    return data ? data->scenes[size_t(index)].offset : 0;
}

String* MovieClipObject::newString(const std::string& text)
{
    // Scene and label names reach script interned: every read of a name
    // gives the same string, and comparing two is a pointer test.
    return core()->internStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

// --- Frames and play state -------------------------------------------------------------

int32_t MovieClipObject::getCurrentFrame()
{
    ScriptThread* thread = timeline();
    if (!thread)
        return 0;
    // With a scene starting at frame 10 and the timeline at frame 14, script sees 14 - 10 + 1 = 5.
    return int32_t(int64_t(thread->currentFrame()) - sceneOffset(currentSceneIndex()) + 1);
}

int32_t MovieClipObject::getFramesLoaded()
{
    ScriptThread* thread = timeline();
    if (!thread)
        return 0;
    // A movie's own timeline counts what has arrived; a sprite has all of
    // its frames once it is defined.
    // The movie counts the last frame that arrived, from 0 (-1 before any).
    if (auto* movie = dynamic_cast<ScriptPlayer*>(thread); movie && movie->rootObject() == node())
        return int32_t(std::clamp<int64_t>(int64_t(movie->framesLoaded()) + 1, 0, movie->totalFrames()));
    return thread->totalFrames();
}

int32_t MovieClipObject::getTotalFrames()
{
    ScriptThread* thread = timeline();
    return thread ? thread->totalFrames() : 0;
}

// enabled and trackAsMenu are the timeline's legacy properties, so that
// both script generations see one value.
bool MovieClipObject::getTrackAsMenu()
{
    // Only an explicit true counts here, so an unset property reads as false; getEnabled compares
    // with False instead, so there unset reads as true.
    return node()
        && readLegacyDisplayBoolean(corePlayer(), node(), LegacyDisplayProperty::TrackAsMenu)
        == LegacyBoolean::True;
}

bool MovieClipObject::getEnabled()
{
    return node()
        && readLegacyDisplayBoolean(corePlayer(), node(), LegacyDisplayProperty::Enabled)
        != LegacyBoolean::False;
}

void MovieClipObject::setEnabled(bool value)
{
    // Written when it changes; without a node only to true.
    if (node() ? value == getEnabled() : !value)
        return;
    writeLegacyDisplayBoolean(corePlayer(), node(), LegacyDisplayProperty::Enabled, value);
    // The button found under the pointer may be this clip, or no longer it.
    if (SObject* at = node())
        if (DisplayList* list = at->displayList())
            list->clearHitCache();
}

bool MovieClipObject::getIsPlaying()
{
    ScriptThread* thread = timeline();
    // A clip with a single frame reports false even after play().
    return thread && thread->totalFrames() >= 2 && m_playing;
}

void MovieClipObject::play()
{
    // The thread is driven when there is one, but m_playing is recorded either way, so the state
    // script asked for is kept without a timeline.
    if (ScriptThread* thread = timeline())
        thread->play(true);
    m_playing = true;
}

void MovieClipObject::stop()
{
    if (ScriptThread* thread = timeline())
        thread->stop();
    m_playing = false;
}

void MovieClipObject::nextFrame()
{
    // Unlike prevFrame, which stops at frame 0, no bound is applied here; the frame after the last
    // is handed to seekToFrame as it is. Both leave the clip stopped.
    if (ScriptThread* thread = timeline())
        goToFrame(thread->currentFrame() + 1, false);
}

void MovieClipObject::prevFrame()
{
    if (ScriptThread* thread = timeline())
        goToFrame(std::max(thread->currentFrame() - 1, 0), false);
}

void MovieClipObject::gotoAndPlay(Atom frame, String* scene)
{
    // The frame is resolved before anything moves, so an unknown scene or label throws with the
    // timeline and play state untouched.
    goToFrame(resolveFrame(frame, scene), true);
}

void MovieClipObject::gotoAndStop(Atom frame, String* scene)
{
    goToFrame(resolveFrame(frame, scene), false);
}

void MovieClipObject::nextScene()
{
    const SceneData* data = scenes();
    const int32_t index = currentSceneIndex();
    const int32_t last = data ? int32_t(data->scenes.size()) - 1 : 0;
    // In the last scene the index is held there, so the call restarts that scene. A timeline
    // without scenes goes to frame 0. Play starts in both cases.
    goToFrame(data ? sceneOffset(std::min(index + 1, last)) : 0, true);
}

void MovieClipObject::prevScene()
{
    const SceneData* data = scenes();
    // From the first scene this restarts the first scene, as the index is held at 0.
    goToFrame(data ? sceneOffset(std::max(currentSceneIndex() - 1, 0)) : 0, true);
}

int32_t MovieClipObject::resolveFrame(Atom frame, String* scene)
{
    PlayerToplevel* toplevel = playerToplevel();
    const SceneData* data = scenes();
    ScriptThread* thread = timeline();
    // 1. The scene's first frame.
    int32_t sceneIndex = currentSceneIndex();
    if (scene) {
        const std::string name = textOf(scene);
        // Starting from -1 also covers a timeline without scene data: the loop finds nothing, so
        // naming a scene there throws as well.
        sceneIndex = -1;
        for (size_t i = 0; data && i < data->scenes.size(); ++i)
            if (data->scenes[i].name == name) {
                sceneIndex = int32_t(i);
                break;
            }
        // The code below depends on the throw leaving the method, since an index of -1 must not
        // reach sceneOffset.
        if (sceneIndex < 0)
            toplevel->throwArgumentError(kSceneNotFound, scene);
    }
    const int32_t base = sceneOffset(sceneIndex);
    // 2. A number counts from the scene's first frame; other text is a
    // label of that scene.
    if (atomIsInt(frame))
        return int32_t(std::clamp<int64_t>(int64_t(base) + atomIntValue(frame) - 1, INT32_MIN, INT32_MAX));
    // A whole-number double follows the integer rule: with base 10, frame 3 gives 10 + 3 - 1 = 12.
    // A fractional one falls through to the text path, where it is parsed and truncated, so 3.7
    // gives 12 too.
    if (atomIsDouble(frame) && std::trunc(atomDoubleValue(frame)) == atomDoubleValue(frame))
        return saturatingFrame(double(base) + atomDoubleValue(frame) - 1);
    String* text = core()->atomToString(frame);
    const std::string label = textOf(text);
    double number = 0;
    // The number test comes before the label search, so text such as "12" selects a frame even
    // when a label has that name.
    if (parseDecimal(label, &number))
        return saturatingFrame(double(base) + std::trunc(number) - 1);
    if (data) {
        const SceneData::Scene& chosen = data->scenes[size_t(sceneIndex)];
        // A label belongs to the scene when its frame lies in the half-open range from offset to
        // offset + frameCount: offset 10 with 5 frames covers 10 to 14. The 64-bit sum keeps the
        // upper bound from overflowing.
        for (const SceneData::Label& entry : data->labels)
            if (entry.frame >= chosen.offset
                && int64_t(entry.frame) < int64_t(chosen.offset) + chosen.frameCount && entry.name == label)
                return entry.frame;
        toplevel->throwArgumentError(kLabelNotFound, text, newString(chosen.name));
    }
    // Without scene data an unknown label is no error: the result is base, which is then 0, the
    // first frame.
    const int32_t found = thread ? thread->findLabel(label.c_str(), base, true) : -1;
    return found >= 0 ? found : base;
}

void MovieClipObject::goToFrame(int32_t frame, bool play)
{
    ScriptThread* thread = timeline();
    if (!thread)
        return;
    // Seeking now would move the timeline under the running script. A later goto in the same
    // script overwrites the earlier one, so the last request is the one carried out.
    if (m_inFrameScript) {
        m_pendingFrame = frame;
        m_pendingPlay = play;
        return;
    }
    thread->seekToFrame(frame);
    if (play)
        thread->play(true);
    // Set before queued scripts run, so that a play() or stop() inside one of them has the last
    // word.
    m_playing = play;
    runQueuedScriptsForNewContent();
}

void MovieClipObject::runQueuedScriptsForNewContent()
{
    CharacterDefinition* character = node() ? node()->character() : nullptr;
    // The version is that of the movie which defines this node's character. For older content this
    // does nothing, and the scripts stay queued.
    if (character && character->movie && character->movie->version() >= kImmediateFrameScriptsVersion)
        static_cast<PlayerTvmCore*>(core())->runQueuedFrameScripts();
}

// --- Frame scripts -----------------------------------------------------------------------

void MovieClipObject::addFrameScript(const Atom* argv, uint32_t argc)
{
    // Arguments come as pairs of frame index and function, so the count must be even and at least
    // 2. For 3 arguments the error reports 3 given and 4 expected.
    if (argc < 2 || argc % 2 != 0)
        playerToplevel()->throwArgumentError(
            kTooFewArguments, core()->internInt(int32_t(argc)), core()->internInt(int32_t(argc + 1)));
    // This also converts an own script list, so it must precede the loop: the pairs below may
    // replace or remove entries that came from that list.
    if (!m_frameScripts)
        makeFrameScriptTable(argc / 2);
    for (uint32_t i = 0; i < argc; i += 2) {
        const Atom key = intToAtom(core()->atomToInt32(argv[i]));
        // A null or undefined function removes the frame's script. Any other value is stored
        // unchecked, and runFrameScript skips those that are not objects.
        if (atomIsNullOrUndefined(argv[i + 1]))
            m_frameScripts->remove(key);
        else
            m_frameScripts->add(key, argv[i + 1], toplevel());
    }
    // The timeline may already stand on a frame that has just received a script, so that script is
    // queued here.
    if (hasFrameScriptNow())
        static_cast<PlayerTvmCore*>(core())->queueFrameScript(node());
}

bool MovieClipObject::usesOwnAddFrameScript()
{
    constexpr uint32_t id = platformlib::MovieClipDispatch::addFrameScript;
    MethodEnv* own
        = playerToplevel()->platformClass(platformlib::classes::MovieClip)->ivtable()->methodEnv(id);
    MethodEnv* used = vtable()->methodEnv(id);
    // The methods behind the environments are compared, not the environments themselves; an
    // override in the clip's class has a different method.
    return own && used && used->method() == own->method();
}

bool MovieClipObject::addOwnFrameScripts(std::span<const OwnFrameScript> scripts)
{
    // Checking that the first index is not negative covers the whole list, since the loop below
    // requires each index to exceed the one before.
    if (m_frameScripts || !m_ownFrameScripts.empty() || scripts.empty() || scripts.front().index < 0
        || !usesOwnAddFrameScript())
        return false;
    VTable* methods = vtable();
    for (size_t i = 0; i < scripts.size(); ++i) {
        // The whole list is checked before it is stored, so a refusal leaves the clip unchanged.
        // Indexes 0, 4, 4 are refused at the third entry.
        if ((i > 0 && scripts[i].index <= scripts[i - 1].index) || !methods->methodEnv(scripts[i].dispatchId))
            return false;
    }
    m_ownFrameScripts = scripts;
    if (hasFrameScriptNow())
        static_cast<PlayerTvmCore*>(core())->queueFrameScript(node());
    return true;
}

const OwnFrameScript* MovieClipObject::ownFrameScript(int32_t index) const
{
    // The binary search depends on the ascending order checked by addOwnFrameScripts. lower_bound
    // gives the first entry not below index, which may belong to a later frame, hence the equality
    // test.
    const auto at = std::lower_bound(m_ownFrameScripts.begin(), m_ownFrameScripts.end(), index,
        [](const OwnFrameScript& script, int32_t wanted) { return script.index < wanted; });
    return at != m_ownFrameScripts.end() && at->index == index ? &*at : nullptr;
}

void MovieClipObject::makeFrameScriptTable(uint32_t morePairs)
{
    // Sized for the pairs of the first call: a timeline class registers all
    // its scripts at once (hundreds for a body), which then grows no table.
    // The hint counts atoms, two a pair, below the growth threshold.
    const uint64_t pairs = uint64_t(morePairs) + m_ownFrameScripts.size();
    const uint64_t hint = std::max<uint64_t>(8, AtomSlotView::capacityHintForMembers(pairs));
    storeField(gc(), this, &m_frameScripts,
        HeapHashtable::create(gc(), uint32_t(std::min<uint64_t>(hint, AtomSlotView::kMaxInitialCapacity))));
    // The closures the own scripts stand for: a method already read from
    // the clip gives its live closure, as it would have at registration.
    const std::span<const OwnFrameScript> own = m_ownFrameScripts;
    // The member is cleared because the table now takes over; the local span still refers to the
    // same entries, which the clip does not own.
    m_ownFrameScripts = {};
    for (const OwnFrameScript& script : own)
        m_frameScripts->add(intToAtom(script.index),
            methodClosureOf(vtable()->methodEnv(script.dispatchId), toAtom()), toplevel());
}

bool MovieClipObject::hasFrameScript(int32_t frame)
{
    // A negative key can be stored through addFrameScript, but this test keeps it from being
    // reported or run.
    if (frame < 0)
        return false;
    if (m_frameScripts)
        return m_frameScripts->contains(intToAtom(frame));
    return ownFrameScript(frame) != nullptr;
}

bool MovieClipObject::hasFrameScriptNow()
{
    ScriptThread* thread = timeline();
    return thread && hasFrameScript(thread->currentFrame());
}

void MovieClipObject::runFrameScript(int32_t frame)
{
    VHgc::TelemetrySpan span(gc()->telemetry(), ".tx.runframescripts");
    if (!hasFrameScript(frame))
        return;
    // An own script is its method called on the clip, as its bound closure
    // calls it; a table's entry is called as the function it is.
    MethodEnv* method = nullptr;
    Atom function = kUndefinedAtom;
    if (m_frameScripts) {
        function = m_frameScripts->get(intToAtom(frame));
        if (!atomIsObject(function))
            return;
    } else {
        // ownFrameScript cannot give null here: without a table, hasFrameScript has just found
        // this entry.
        method = vtable()->methodEnv(ownFrameScript(frame)->dispatchId);
    }
    // While this is set, goToFrame records gotos instead of seeking, so it has to be cleared once
    // the script has ended, whether or not it finished.
    m_inFrameScript = true;
    const bool finished
        = runReportingErrors(static_cast<PlayerTvmCore*>(core()), playerToplevel(), this, [&] {
              // The slot holds the receiver, the clip itself; the argument count passed with it is
              // 0.
              Atom args[1] = { toAtom() };
              if (method)
                  ExecutionManager::forObject(method)->invoke(method, 0, args);
              else
                  atomPointer<ScriptObject>(function)->call(0, args);
          });
    m_inFrameScript = false;
    // A script that did not finish leaves its clip stopped.
    if (!finished)
        stop();
}

void MovieClipObject::runPendingGoto()
{
    if (m_pendingFrame == -1)
        return;
    const int32_t frame = m_pendingFrame;
    // Cleared before the seek, because the scripts run below may ask for another goto, and
    // clearing afterwards would lose it.
    m_pendingFrame = -1;
    ScriptThread* thread = timeline();
    if (!thread)
        return;
    thread->seekToFrame(frame);
    if (m_pendingPlay)
        thread->play(true);
    m_playing = m_pendingPlay;
    runQueuedScriptsForNewContent();
}

// --- Scenes and labels ---------------------------------------------------------------------

ScriptObject* MovieClipObject::makeScene(int32_t index)
{
    PlayerToplevel* toplevel = playerToplevel();
    ScriptThread* thread = timeline();
    const SceneData* data = scenes();
    ArrayObject* labels = arrayClassOf(toplevel)->newArray();
    auto addLabel = [&](const std::string& name, int32_t frame, int32_t offset) {
        Atom argv[3] = { kNullObjectAtom, newString(name)->toAtom(), intToAtom(frame) };
        Atom made = platformlib::FrameLabel_new(toplevel, 2, argv);
        if (auto* label = dynamic_cast<FrameLabelObject*>(atomPointer<ScriptObject>(made)))
            label->setLabel(node(), frame, offset);
        labels->push(made);
    };
    std::string name;
    int32_t frames = thread ? thread->totalFrames() : 0;
    if (data) {
        const SceneData::Scene& scene = data->scenes[size_t(index)];
        // Label frames are rebased to the scene and counted from 1: a label on timeline frame 12
        // in a scene that starts at 10 is given frame 3.
        for (const SceneData::Label& entry : data->labels)
            if (entry.frame >= scene.offset
                && int64_t(entry.frame) < int64_t(scene.offset) + scene.frameCount)
                addLabel(entry.name, entry.frame - scene.offset + 1, scene.offset);
        name = scene.name;
        frames = scene.frameCount;
    } else if (thread) {
        // Without scenes the timeline acts as one unnamed scene at offset 0 that holds all of its
        // frames and labels, and index is ignored.
        for (const SceneData::Label& tag : thread->frameLabels())
            addLabel(tag.name, tag.frame + 1, 0);
    }
    Atom argv[4] = { kNullObjectAtom, newString(name)->toAtom(), labels->toAtom(), intToAtom(frames) };
    return atomPointer<ScriptObject>(platformlib::Scene_new(toplevel, 3, argv));
}

ArrayObject* MovieClipObject::getScenes()
{
    ArrayObject* list = arrayClassOf(playerToplevel())->newArray();
    const SceneData* data = scenes();
    // A timeline without scene data still yields one scene, the unnamed one makeScene builds.
    const int32_t count = data ? int32_t(data->scenes.size()) : 1;
    for (int32_t i = 0; i < count; ++i)
        list->push(makeScene(i)->toAtom());
    return list;
}

ScriptObject* MovieClipObject::getCurrentScene()
{
    return makeScene(currentSceneIndex());
}

String* MovieClipObject::getCurrentLabel()
{
    ScriptThread* thread = timeline();
    if (!thread)
        return nullptr;
    if (const SceneData* data = scenes()) {
        const SceneData::Label* last = nullptr;
        // Finds the nearest label at or before the current frame, across scene borders. On a tie
        // the later entry wins: with a at 0, b and c at 5 and the timeline at 7, the result is c.
        for (const SceneData::Label& entry : data->labels)
            if (entry.frame <= thread->currentFrame() && (!last || entry.frame >= last->frame))
                last = &entry;
        return last ? newString(last->name) : nullptr;
    }
    const char* label = thread->currentLabel();
    return label ? newString(label) : nullptr;
}

String* MovieClipObject::getCurrentFrameLabel()
{
    ScriptThread* thread = timeline();
    // Takes a label on exactly this frame, whereas getCurrentLabel also reaches back to earlier
    // frames.
    const char* label = thread ? thread->labelAtFrame(thread->currentFrame()) : nullptr;
    return label ? newString(label) : nullptr;
}

// --- Compiled bodies -------------------------------------------------------------------------

ArrayObject* MovieClip_get_currentLabels(MovieClipObject* self, MethodEnv*)
{
    // Builds a fresh scene object on each read, so the array returned is new each time and
    // changing it does not alter the timeline's labels.
    ScriptObject* scene = self->getCurrentScene();
    if (!scene)
        self->toplevel()->throwTypeError(kNullReference);
    return platformlib::SceneSlotsAccess<>(scene).labels_();
}

void Scene_construct(
    ScriptObject* self, String* p_name, ArrayObject* p_labels, int32_t p_numFrames, MethodEnv*)
{
    platformlib::SceneSlotsAccess<> fields(self);
    fields.setName_(p_name);
    fields.setLabels_(p_labels);
    fields.setNumFrames_(p_numFrames);
}

} // namespace tvmplus
