// legacy/objects/SoundNative.cpp: the Sound class (500) of older content.
// A Sound object is bound to a clip (its constructor's target) or to the
// whole player; its native record names the sound it attached and the ID3
// data collected for it. Volume and pan live in the sound transform of the
// clip's stream-sound state (or the player's), which the mixer applies to
// every sound of that clip's display ancestry.
#include "legacy/objects/LegacySound.h"

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyValueServices.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "legacy/objects/TessicStack.h"
#include "media/sound/Id3Reader.h"
#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/SoundMix.h"
#include "media/sound/SoundXform.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlStreamSecurity.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/PlayerMovieFactories.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/net/URLRequest.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/StreamSoundState.h"
#include "runtime/gc/SystemAlloc.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace legacysound {

// The values matter beyond the switch: soundNative compares ids by range, so the first eight must
// keep their order. Ids 10 and 12, which installSoundProperties passes for duration and position,
// have no case and do nothing.
enum : uint64_t {
    kGetPan = 0,
    kGetTransform = 1,
    kGetVolume = 2,
    kSetPan = 3,
    kSetTransform = 4,
    kSetVolume = 5,
    kStop = 6,
    kAttachSound = 7,
    kStart = 8,
    kGetDuration = 9,
    kGetPosition = 11,
    kLoadSound = 13,
    kGetBytesLoaded = 14,
    kGetBytesTotal = 15,
    kAnyInaccessibleSound = 16,
    kConstructor = 17,
    kGetCheckPolicyFile = 18,
    kSetCheckPolicyFile = 19,
    kGetId3 = 32,
};

// construct sets this kind together with a LegacySound as native data; recordOf and
// legacySoundLoadId rely on that pairing when they cast.
constexpr uint8_t kKindSound = 9;
// The prototype already carries "id3", "duration" and "position".
constexpr uint8_t kPrototypeMarked = LegacyScriptObject::kNativePropertiesAdded;
constexpr int32_t kLoadFlags = 0x1100;
constexpr int32_t kStreamingLoadFlags = 0x1900;

// Each URL load of a Sound gets a new id, whichever player runs it.
int32_t nextLoadId()
{
    // Relaxed order is enough because only uniqueness counts. Starting at 1 keeps the first ids
    // apart from the -1 that legacySoundLoadId gives for an object without a load.
    static std::atomic<int32_t> next { 1 };
    return next.fetch_add(1, std::memory_order_relaxed);
}

// The routing members in the order script reads them.
constexpr const char* kRoutingMembers[] = { "ll", "lr", "rr", "rl" };

// The fields stand in the order of kRoutingMembers, so one index serves both tables. The index is
// not checked and must be 0 to 3.
int32_t SoundXform::*routingField(int index)
{
    static constexpr int32_t SoundXform::*kFields[] = { &SoundXform::leftToLeft, &SoundXform::leftToRight,
        &SoundXform::rightToRight, &SoundXform::rightToLeft };
    return kFields[index];
}

// Wraps modulo 2^32 instead of clamping: 4294967297 gives 1, and -1 becomes 4294967295 and then -1
// again. NaN and infinities give 0, which also keeps the integer casts in range.
int32_t toInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double wrapped = std::fmod(std::trunc(value), 4294967296.0);
    return int32_t(uint32_t(int64_t(wrapped < 0 ? wrapped + 4294967296.0 : wrapped)));
}

// The player returns a new buffer that the caller must give back to systemFree, so the text is
// copied first. A null result reads as empty text.
std::string textOf(CorePlayer* player, ScriptAtom value)
{
    char* bytes = player->valueToNewCString(value.resolved());
    std::string text = bytes ? bytes : "";
    VHgc::systemFree(bytes);
    return text;
}

// Converts object arguments in place before soundNative looks up the record and the transform, so
// the methods below read plain numbers and strings. A call without arguments is left as it is.
void preconvert(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (call.argumentCount < 1)
        return;
    ScriptAtom& first = call.arguments[0];
    switch (call.methodId) {
    case kSetPan:
    case kSetVolume:
        player->coerceObjectToNumberInPlace(first);
        break;
    case kSetTransform: {
        const ScriptAtom v = first.resolved();
        // A clip also counts as a source of routing members. Any other non-object becomes
        // undefined, which makes the kSetTransform case return without a change.
        if (!v.isObject() && v.typeCode() != kAtomTypeClip) {
            first = ScriptAtom::undefined();
            break;
        }
        LegacyScriptObject* source = player->toLegacyObject(v);
        LegacyScriptObject* copy = player->newLegacyObject(0);
        // Only members the source has are copied, already as numbers. A member left out here stays
        // missing in the copy, and soundNative then keeps that routing value unchanged.
        for (const char* member : kRoutingMembers) {
            ScriptAtom value = ScriptAtom::undefined();
            if (source && player->getPropertyByName(source, member, &value))
                copy->setNumberByName(member, player->toNumber(value, false));
        }
        first = ScriptAtom::object(copy);
        break;
    }
    case kStop:
    case kAttachSound:
    case kLoadSound:
    case kConstructor:
        player->coerceObjectToStringInPlace(first);
        break;
    case kStart:
        player->coerceObjectToNumberInPlace(first);
        if (call.argumentCount >= 2)
            player->coerceObjectToNumberInPlace(call.arguments[1]);
        break;
    default:
        break;
    }
}

// The clip the record's target path names from the call's clip, or null
// (also for a player-wide sound).
ScriptThread* targetClip(LegacyNativeCall& call, const LegacySound& record)
{
    // The path is resolved again on each call, so the record holds no pointer to a clip that may
    // have gone. Whatever clip now answers to the path is the one controlled.
    if (record.targetPath.empty())
        return nullptr;
    ScriptAtom path = ScriptAtom::undefined();
    path.setString(call.player, record.targetPath.c_str(), call.player->currentQMVVersion());
    SObject* node = nativeDisplayNodeOfValue(call, path);
    return node ? node->thread() : nullptr;
}

// What the call controls: the transform, and whose content it is.
struct Controlled {
    SoundXform* transform = nullptr;
    SecurityContext* context = nullptr;
    ScriptThread* clip = nullptr;
    // The hidden timeline of the Sound's URL load, while it lives.
    ScriptPlayer* timeline = nullptr;
};

// Picks the target in the order loaded timeline, named clip, whole player. False means a target
// path is set but names no clip now, and soundNative then does nothing at all for the call.
bool resolveControlled(LegacyNativeCall& call, const LegacySound& record, Controlled& out)
{
    CorePlayer* player = call.player;
    // These player-wide values stand when neither a load timeline nor a target path applies; the
    // branches below replace them.
    out.transform = &player->soundMixerTransform();
    out.context = player->rootMovie() ? player->rootMovie()->securityContext() : nullptr;
    // A loaded sound plays through its own timeline, whose transform is
    // the Sound's alone.
    if (ScriptPlayer* timeline = player->movieFactories().soundLoadTimeline(record.loadId)) {
        out.timeline = timeline;
        out.transform = &timeline->getSoundStreamState().transform;
        // With no owner context, mayControl lets any caller through for a loaded sound.
        out.context = nullptr;
        return true;
    }
    if (record.targetPath.empty())
        return true;
    ScriptThread* clip = targetClip(call, record);
    if (!clip)
        return false;
    out.clip = clip;
    out.transform = &clip->getSoundStreamState().transform;
    out.context = player->clipRootSecurityContext(clip);
    return true;
}

// Older content of unprivileged sandboxes may reach each other's sounds.
bool mayControl(CorePlayer* player, SecurityContext* owner)
{
    SecurityContext* current = player->currentSecurityContext();
    // A missing context on either side, or the same context on both, needs no further check.
    if (!owner || !current || owner == current)
        return true;
    // One privileged context, or one of version 9 or later, is enough to require an access check.
    // Two unprivileged contexts of versions 6 and 8 pass without one.
    const bool ruled
        = owner->isTrusted() || current->isTrusted() || owner->qmvVersion() > 8 || current->qmvVersion() > 8;
    return !ruled || current->accessResult(owner) == 1;
}

// The movie whose dictionary and exports the call uses: the load's timeline, then the clip's own
// movie, then the root. It may be null when there is no root.
ScriptPlayer* movieOf(LegacyNativeCall& call, const Controlled& controlled)
{
    if (controlled.timeline)
        return controlled.timeline;
    if (controlled.clip && controlled.clip->movie())
        return controlled.clip->movie();
    return call.player->rootMovie();
}

CharacterDefinition* soundCharacter(
    LegacyNativeCall& call, const LegacySound& record, const Controlled& controlled)
{
    // The id is narrowed to 16 bits below. Without the upper bound, 65537 would find character 1.
    if (record.soundId < 0 || record.soundId > 0xFFFF)
        return nullptr;
    ScriptPlayer* movie = movieOf(call, controlled);
    CharacterDefinition* found = movie ? movie->findCharacter(uint16_t(record.soundId)) : nullptr;
    // An id can belong to a character of another kind, whose sound fields must not be read.
    return found && found->kind == CharacterDefinition::kSound ? found : nullptr;
}

// Runs on the first attachSound or loadSound, not at construction. The properties go on the
// prototype, so Sounds sharing it get them together, and LegacySoundId3::accumulate later takes
// "id3" there as the sign that onID3 may be called.
void installSoundProperties(LegacyScriptObject* self)
{
    LegacyScriptObject* proto = self->getProtoObject();
    if (!proto || (proto->flags() & kPrototypeMarked))
        return;
    proto->addNativePropertyByName("id3", soundNative, kGetId3, 0, 0);
    proto->addNativePropertyByName("duration", soundNative, kGetDuration, 10, 0);
    proto->addNativePropertyByName("position", soundNative, kGetPosition, 12, 0);
}

// The kind is checked before the cast because another kind's native data has another type. Null
// tells the callers that the object is no Sound.
LegacySound* recordOf(LegacyScriptObject* self)
{
    return self && self->kind() == kKindSound ? static_cast<LegacySound*>(self->nativeData()) : nullptr;
}

void construct(LegacyNativeCall& call, LegacyScriptObject* self)
{
    // Only a constructor call on a plain object with nothing bound to it proceeds, so calling the
    // constructor again on a Sound cannot replace its record.
    if (!call.constructor || !self->isUnboundPlainObject())
        return;
    auto* record = new LegacySound;
    if (call.argumentCount >= 1) {
        const ScriptAtom target = call.arguments[0].resolved();
        // An undefined or null target leaves the path empty, which stands for the whole player.
        if (!target.isUndefined() && target.typeCode() != kAtomTypeNull)
            record->targetPath = textOf(call.player, target);
    }
    self->setKind(kKindSound);
    self->setNativeData(record);
    // The object now owns the record; this function deletes it and detaches its channels.
    self->setNativeReleaseFunction(releaseLegacySound);
    call.player->debugger().reportGetterValues(self);
}

void stop(LegacyNativeCall& call, const LegacySound& record, const Controlled& controlled)
{
    SoundMix& mix = processSoundMix();
    const std::string name = call.argumentCount >= 1 ? textOf(call.player, call.arguments[0]) : std::string();
    // An argument switches from stopping everything to stopping one exported sound. A name that
    // matches no export stops nothing; it does not fall back to the wider stop.
    const bool named = call.argumentCount >= 1;
    if (controlled.timeline) {
        // The loaded sound's timeline stops playing; its sounds stop.
        ScriptPlayer* timeline = controlled.timeline;
        // The qualified name runs ScriptThread's own stop, even if ScriptPlayer declares one of
        // the same name.
        timeline->ScriptThread::stop();
        if (named) {
            if (CharacterDefinition* sound = timeline->lookupExport(name.c_str()))
                mix.stopThreadSounds(timeline, &sound->soundDefinition);
            return;
        }
        // The stream sound and the event sounds are held separately, so each needs its own stop.
        timeline->stopStreamSound();
        mix.stopThreadSounds(timeline, nullptr);
        return;
    }
    if (controlled.clip && record.loadId < 0) {
        if (named) {
            ScriptPlayer* movie = movieOf(call, controlled);
            if (CharacterDefinition* sound = movie ? movie->lookupExport(name.c_str()) : nullptr)
                mix.stopThreadSounds(controlled.clip, &sound->soundDefinition);
            return;
        }
        controlled.clip->stopStreamSound();
        mix.stopThreadSounds(controlled.clip, nullptr);
        return;
    }
    if (named) {
        ScriptPlayer* root = call.player->rootMovie();
        if (CharacterDefinition* sound = root ? root->lookupExport(name.c_str()) : nullptr)
            mix.stopSound(&sound->soundDefinition);
        return;
    }
    // A player-wide stop without a name hands the mixer the caller's context.
    mix.stopAccessible(call.player->currentSecurityContext(), call.player);
}

void attach(
    LegacyNativeCall& call, LegacyScriptObject* self, LegacySound& record, const Controlled& controlled)
{
    if (call.argumentCount < 1)
        return;
    ScriptPlayer* movie = movieOf(call, controlled);
    const std::string name = textOf(call.player, call.arguments[0]);
    CharacterDefinition* symbol = movie ? movie->lookupExport(name.c_str()) : nullptr;
    // An unknown name leaves the earlier sound and its tags in place.
    if (!symbol)
        return;
    record.soundId = int32_t(symbol->id);
    // The collected tags belong to the previous sound and must not show up as the new one's id3.
    record.resetId3();
    installSoundProperties(self);
}

// start(seconds) of a streamed load: its timeline goes to the frame of
// that time and plays from there.
void startStream(LegacyNativeCall& call, LegacySound& record, ScriptPlayer& timeline)
{
    const double frameMs = timeline.frameInterval();
    // Written as a negated test so that a NaN interval is rejected along with zero and negative
    // ones before the division.
    if (!(frameMs > 0))
        return;
    const double seconds = call.argumentCount >= 1 ? call.player->toNumber(call.arguments[0], false) : 0;
    const double ms = std::isfinite(seconds) ? seconds * 1000 : 0;
    const int32_t last = std::max(timeline.totalFrames() - 1, 0);
    // With 40 ms frames, start(2) gives 2000 / 40 - 1 = frame 49. start(0) gives -1, which the
    // clamp turns into frame 0; clamping before the cast also keeps huge times in int32 range.
    const double wanted = std::trunc(ms / frameMs) - 1;
    const int32_t frame = int32_t(std::clamp(wanted, 0.0, double(last)));
    // The counter is in samples at 44100 a second, the unit kGetPosition reads. Frame 49 of 40 ms
    // sets 40 * 50 * 44100 / 1000 = 88200, or two seconds; frame 0 sets 0.
    record.counter.set(int64_t(std::trunc(frameMs * (frame != 0 ? frame + 1 : 0) * 44100 / 1000)));
    timeline.seekToFrame(frame);
    timeline.play(false);
}

void start(LegacyNativeCall& call, LegacySound& record, const Controlled& controlled)
{
    if (record.soundId < 0)
        return;
    // Streamed sound has frames to seek to instead of a sound character to start, so it is handled
    // before the character lookup.
    if (controlled.timeline && controlled.timeline->streamedSoundFrames() > 0) {
        startStream(call, record, *controlled.timeline);
        return;
    }
    CharacterDefinition* sound = soundCharacter(call, record, controlled);
    if (!sound)
        return;
    const double offset = call.argumentCount >= 1 ? call.player->toNumber(call.arguments[0], false) : 0;
    const int32_t loops
        = call.argumentCount >= 2 ? toInt32(call.player->toNumber(call.arguments[1], false)) : 0;
    // The thread follows the same preference as movieOf, so the sound starts on the timeline or
    // clip whose transform this object controls.
    ScriptThread* thread = controlled.timeline ? controlled.timeline
        : controlled.clip                      ? controlled.clip
                                               : call.player->rootMovie();
    if (!thread)
        return;
    LegacyScriptObject* self = call.player->toLegacyObject(call.thisValue.resolved());
    // Drops finished channels before adding one, so repeated starts do not make the list grow
    // without end.
    record.pruneChannels();
    // The channel gets the address of the record's counter, which is what position reads. That is
    // why the reference is kept: releaseLegacySound must unlink it before the record is deleted.
    if (CSoundChannel* channel
        = thread->startSound(sound, loops, std::isfinite(offset) ? offset : 0, self, &record.counter))
        record.channels.emplace_back(channel);
}

double durationOf(LegacyNativeCall& call, const LegacySound& record, const Controlled& controlled)
{
    CharacterDefinition* sound = record.soundId >= 0 ? soundCharacter(call, record, controlled) : nullptr;
    if (!sound) {
        // A streamed load is as long as what has arrived of it.
        if (controlled.timeline && record.soundId >= 0)
            return std::trunc(controlled.timeline->loadedSoundMs() + 0.5);
        // NaN stands for no known duration; soundNative then leaves the result unset.
        return NAN;
    }
    // Bits 2 and 3 of the format are the sample rate code, 3 being 44100 Hz and each step down
    // half of that. The shift scales the count to 44100: code 2 with 44100 samples gives 44100 * 2
    // * 1000 / 44100 = 2000 ms.
    const int shift = 3 - ((sound->soundFormat >> 2) & 3);
    return std::trunc(double(sound->soundDefinition.sampleCount) * double(1 << shift) * 1000 / 44100 + 0.5);
}

// The order matters: the old load is closed under its old id, then the record gets the new id, and
// only then may a load start, because startLegacySoundLoad and the policy check read the id from
// the record.
void loadSound(LegacyNativeCall& call, LegacyScriptObject* self, LegacySound& record)
{
    CorePlayer* player = call.player;
    if (call.argumentCount < 1)
        return;
    const std::string url = textOf(player, call.arguments[0]);
    // From here on soundCharacter looks for character 1, in the load's own timeline while that
    // lives.
    record.soundId = 1;
    // Streaming needs exactly two arguments; with three, the second is ignored and the plain flags
    // are used.
    const bool streaming = call.argumentCount == 2 && player->valueToBoolean(call.arguments[1].resolved());
    const int32_t flags = streaming ? kStreamingLoadFlags : kLoadFlags;
    // The earlier load ends: its timeline goes, its data would find none.
    player->movieFactories().closeSoundLoad(record.loadId);
    record.resetId3();
    record.loadId = nextLoadId();
    installSoundProperties(self);
    SecurityContext* context = player->currentSecurityContext();
    if (player->checkURLScheme(url.c_str(), context, 1, true) != 1) {
        // A refused URL reports onLoad(false) within this call, so script may run before loadSound
        // returns. Nothing touches the record afterwards.
        callLegacySoundOnLoad(player, self, false);
        return;
    }
    if (!record.checkPolicyFile) {
        startLegacySoundLoad(player, url.c_str(), self, flags, context);
        return;
    }
    auto check = std::make_unique<UrlStreamSecurity>(context, context ? context->getUrl() : "", url);
    check->requesterUrl = context ? context->getIdentityUrl() : "";
    check->kindFlags = 1;
    // The request waits with the check; whatever its verdict, the load
    // starts (a refused policy only keeps the data from script).
    auto request = std::make_shared<URLRequest>(player);
    request->setUrl(url.c_str());
    request->setTargetObject(self);
    request->setSecurityContext(context);
    request->flags = flags;
    // The id is fixed when the check begins, so continueLegacySoundLoad can tell whether another
    // loadSound has replaced this load in the meantime.
    request->soundLoadId = record.loadId;
    // The completion shares ownership of the request, which keeps the URL and flags alive until
    // the verdict arrives.
    check->setCompletion([player, request](UrlStreamSecurity& done, int32_t verdict) {
        continueLegacySoundLoad(player, *request, done, verdict);
    });
    player->policyFiles().checkRequestPolicy(std::move(check));
}

} // namespace legacysound

// Clearing id3v2Looked matters as much as clearing the bytes: it lets accumulate look for a
// leading tag in the first data of the next load.
void LegacySound::resetId3()
{
    id3v1.clear();
    id3v2.clear();
    id3v2Expected = 0;
    id3v2Looked = false;
}

void LegacySound::pruneChannels()
{
    // A reference can outlive its channel, and a channel can remain after leaving its mixer; both
    // count as finished.
    std::erase_if(channels, [](const SoundChannelRef& ref) { return !ref.get() || !ref.get()->mixer; });
}

// Clears both ways back from the channel: the script object and the counter, which lies inside the
// LegacySound and would dangle once that is deleted.
void detachLegacySoundChannel(CSoundChannel* channel)
{
    channel->legacySound = nullptr;
    SoundCounter::link(channel, nullptr);
}

void releaseLegacySound(LegacyScriptObject* object, void* data)
{
    auto* record = static_cast<LegacySound*>(data);
    // A null record has nothing to release; a null object or one without a player only skips
    // closing the load.
    if (!record)
        return;
    // Its loading timeline goes first: it names the object.
    if (CorePlayer* player = object ? object->player() : nullptr)
        player->movieFactories().closeSoundLoad(record->loadId);
    // The channels may outlive the object: they forget it before it goes.
    for (SoundChannelRef& ref : record->channels)
        if (CSoundChannel* channel = ref.get())
            detachLegacySoundChannel(channel);
    delete record;
}

// Takes the load id from the object itself, so loadSound must have stored the new id before
// calling. The request is allocated here and handed to the player's queue, not deleted here.
void startLegacySoundLoad(CorePlayer* player, const char* url, LegacyScriptObject* soundObject,
    int32_t loadFlags, SecurityContext* context)
{
    auto* request = new URLRequest(player);
    request->setUrl(url);
    request->setTargetObject(soundObject);
    request->setSecurityContext(context);
    request->flags = loadFlags;
    request->soundLoadId = legacySoundLoadId(soundObject);
    player->queueURLRequest(request);
}

void continueLegacySoundLoad(CorePlayer* player, URLRequest& request, UrlStreamSecurity&, int32_t)
{
    // A load the Sound replaced while the check ran starts nothing.
    if (request.soundLoadId != legacySoundLoadId(request.targetObject()))
        return;
    // Starts a fresh request from the checked one's values, because the checked one belongs to the
    // completion and goes away with it.
    startLegacySoundLoad(
        player, request.url(), request.targetObject(), request.flags, request.securityContext());
}

int32_t legacySoundLoadId(const LegacyScriptObject* object)
{
    // The result -1 covers a null object, an object of another kind and a Sound whose record is
    // gone, so a late continuation for any of these does not match its own id.
    if (!object || object->kind() != legacysound::kKindSound)
        return -1;
    const auto* record = static_cast<const LegacySound*>(object->nativeData());
    return record ? record->loadId : -1;
}

void callLegacySoundOnLoad(CorePlayer* player, LegacyScriptObject* object, bool success)
{
    TessicStack& stack = player->stack(CorePlayer::kArgumentStack);
    // The depth is noted before the push so the stack can be brought back to it below, whether or
    // not onLoad exists or took its argument.
    const uint32_t base = stack.depth();
    stack.push(ScriptAtom::boolean(success));
    if (player->callFunctionByName(object, nullptr, "onLoad", 1, false, 0, 0))
        player->doActions(1);
    while (stack.depth() > base)
        stack.pop();
}

// Text of a fixed ID3v1 field: cut at its first zero, trailing blanks off.
static std::string id3v1Field(const uint8_t* tag, int from, int count)
{
    // The field has a fixed width and need not end in a zero, so it is copied by count, not as a C
    // string.
    std::string text(reinterpret_cast<const char*>(tag + from), size_t(count));
    if (size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    trimTrailingSpace(text);
    return text;
}

LegacyScriptObject* legacyId3Object(
    CorePlayer* player, const uint8_t* v1, const uint8_t* v2, uint32_t v2Length)
{
    // Stays null until the first member is written, so a sound without a readable tag yields null
    // and soundNative leaves id3 undefined instead of giving an empty object.
    LegacyScriptObject* out = nullptr;
    auto put = [&](const char* name, const std::string& text) {
        if (!out) {
            out = player->newLegacyObject(0);
            player->setProtoFromGlobalClassName(out, "Object", false);
        }
        out->setStringByName(name, text.c_str());
    };
    // A 128-byte ID3v1 tag: the marker takes bytes 0 to 2, the text fields follow at fixed
    // offsets, and the genre number is the last byte.
    if (v1 && std::memcmp(v1, "TAG", 3) == 0) {
        put("songname", id3v1Field(v1, 3, 30));
        put("artist", id3v1Field(v1, 33, 30));
        put("album", id3v1Field(v1, 63, 30));
        put("year", id3v1Field(v1, 93, 4));
        // A zero at byte 125 marks the ID3v1.1 layout, where the comment shrinks to 28 bytes and
        // byte 126 is the track. Bytes 0 and 7 there give track "7".
        if (v1[125] != 0) {
            put("comment", id3v1Field(v1, 97, 30));
        } else {
            put("comment", id3v1Field(v1, 97, 28));
            put("track", std::to_string(unsigned(v1[126])));
        }
        put("genre", std::to_string(unsigned(v1[127])));
    }
    // Read after ID3v1 so that its values replace the shorter ones under the same names. Tags
    // below version 3 are skipped; kNamed lists only four-letter frame ids.
    if (v2 && v2Length) {
        Id3Reader reader(v2, v2Length);
        if (reader.parseHeader() > 0 && reader.version() >= 3) {
            static constexpr const char* kNamed[][2] = { { "TALB", "album" }, { "TCON", "genre" },
                { "TPE1", "artist" }, { "TIT2", "songname" }, { "TYER", "year" }, { "TRCK", "track" } };
            std::string id;
            std::string text;
            while (reader.nextFrame(id, text)) {
                if (id == "COMM") {
                    // This must come before the lookup below, because put creates the object when
                    // this is the first member. With several COMM frames, "comment" keeps the last
                    // text while the COMM array collects them all.
                    put("comment", text);
                    LegacyMemberRecord* list = out->findMemberByName("COMM");
                    LegacyScriptObject* array = list && list->value.resolved().isObject()
                        ? list->value.resolved().objectValue()
                        : nullptr;
                    if (!array) {
                        array = player->newArray(0);
                        out->setMemberByName("COMM", ScriptAtom::object(array), 0);
                    }
                    ScriptAtom value = ScriptAtom::undefined();
                    value.setString(player, text.c_str(), player->currentQMVVersion());
                    array->setElementAt(array->getLength(), value);
                    continue;
                }
                for (const auto& [frame, name] : kNamed)
                    if (id == frame)
                        put(name, text);
                // A known frame is stored twice: TIT2 appears both as "songname" and as "TIT2".
                // Other frames appear only under their id.
                put(id.c_str(), text);
            }
        }
    }
    return out;
}

// The tags of the Sound's sound: a library MP3's own bytes first, then
// what its URL load gathered. A loaded event sound's data starts at its
// first frame, so its leading tag is only in what was gathered.
static LegacyScriptObject* legacyId3Object(
    CorePlayer* player, const LegacySound& record, const CharacterDefinition* sound)
{
    // Format code 2 in bits 4 to 7 is MP3. More than 127 bytes are required so that the 128-byte
    // tail read below stays inside the data.
    const bool mp3 = sound && ((sound->soundFormat >> 4) == 2) && sound->soundDefinition.dataLength > 127;
    // A complete gathered ID3v1 tag wins over the sound's own tail. For ID3v2 it is the other way
    // round: the sound's own leading tag is taken first.
    const uint8_t* v1 = record.id3v1.size() == 128 ? record.id3v1.data() : nullptr;
    const uint8_t* v2 = nullptr;
    uint32_t v2Length = 0;
    if (mp3) {
        const uint8_t* data = sound->soundDefinition.data;
        const int32_t length = sound->soundDefinition.dataLength;
        if (!v1 && std::memcmp(data + length - 128, "TAG", 3) == 0)
            v1 = data + length - 128;
        if (Id3Reader::tagSize(data, uint32_t(length)) > 0) {
            v2 = data;
            v2Length = uint32_t(length);
        }
    }
    // A tag still arriving is withheld until its size equals the expected one, so the reader does
    // not see a cut-off tag.
    if (!v2 && !record.id3v2.empty() && record.id3v2.size() == record.id3v2Expected) {
        v2 = record.id3v2.data();
        v2Length = uint32_t(record.id3v2.size());
    }
    return legacyId3Object(player, v1, v2, v2Length);
}

// Called with pieces of a load as they arrive. It collects the leading ID3v2 and trailing ID3v1
// tags in the record, and calls onID3 only when this piece completed or changed one.
void LegacySoundId3::accumulate(
    CorePlayer* player, LegacyScriptObject* sound, const uint8_t* data, int32_t length, int32_t state)
{
    LegacySound* record = legacysound::recordOf(sound);
    if (!player || !record || !data || length <= 0)
        return;
    bool fresh = false;
    // Set after one look, so bytes "ID3" in a later piece are not taken for a header.
    if ((state == kDelivery || state == kWhole) && !record->id3v2Looked) {
        // The leading tag's header is in the load's first data; its size
        // is seven bits a byte.
        record->id3v2Looked = true;
        if (length > 9 && std::memcmp(data, "ID3", 3) == 0 && data[3] >= 3 && data[3] <= 4) {
            uint32_t size = 0;
            bool valid = true;
            for (int i = 6; i < 10; ++i) {
                // A size byte with its top bit set breaks the format and voids the header. The
                // bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, to which the header's own length is
                // added.
                valid = valid && !(data[i] & 0x80);
                size = (size << 7) | (data[i] & 0x7F);
            }
            if (valid)
                record->id3v2Expected = size + uint32_t(Id3Reader::kHeaderBytes);
        }
    }
    if ((state == kDelivery || state == kWhole) && record->id3v2.size() < record->id3v2Expected) {
        // Only what arrives is kept, however large the header says the tag is.
        const size_t take = std::min(size_t(length), size_t(record->id3v2Expected) - record->id3v2.size());
        record->id3v2.insert(record->id3v2.end(), data, data + take);
        // True only for the piece that completes the tag. Later pieces fail the size test above,
        // so the tag is announced once.
        fresh = record->id3v2.size() == record->id3v2Expected;
    }
    if ((state == kWhole || state == kTail) && length >= 128) {
        const uint8_t* tail = data + length - 128;
        // The same 128 bytes arriving again are not news and cause no second onID3.
        if (std::memcmp(tail, "TAG", 3) == 0
            && (record->id3v1.size() != 128 || std::memcmp(record->id3v1.data(), tail, 128) != 0)) {
            record->id3v1.assign(tail, tail + 128);
            fresh = true;
        }
    }
    // The "id3" property is there only after attachSound or loadSound installed it on the
    // prototype; without it script could not read the tags, and no call is made.
    LegacyScriptObject* proto = sound->getProtoObject();
    if (!fresh || !proto || !proto->findMemberByName("id3"))
        return;
    // No script Sound wraps a legacy one here, so the object hears the
    // tags itself.
    if (player->callFunctionByName(sound, nullptr, "onID3", 0, false, 0, 0))
        player->doActions(1);
}

// Entry point for each method id. A method that returns without setting call.result leaves the
// caller with the result it had before the call.
void soundNative(LegacyNativeCall& call)
{
    using namespace legacysound;
    CorePlayer* player = call.player;
    preconvert(call);
    LegacyScriptObject* self = player->toLegacyObject(call.thisValue.resolved());
    if (!self)
        return;
    self->getHandle();
    // Handled before the record lookup, because a new object has no record yet.
    if (call.methodId == kConstructor) {
        construct(call, self);
        return;
    }
    LegacySound* record = recordOf(self);
    if (!record)
        return;
    Controlled controlled;
    if (!resolveControlled(call, *record, controlled))
        return;
    if (call.methodId <= kAttachSound && !mayControl(player, controlled.context)) {
        if (call.methodId >= kSetPan && call.methodId <= kStop) {
            SecurityContext* current = player->currentSecurityContext();
            player->traceSandboxViolation(
                current ? current->getUrl() : "", controlled.context ? controlled.context->getUrl() : "");
            return;
        }
    }
    // Refers straight into the player's, clip's or timeline's state, so the setters below take
    // effect without a further step.
    SoundXform& xform = *controlled.transform;
    switch (call.methodId) {
    case kGetPan: {
        double pan = 0;
        // Reverses setPan: after setPan(30) the left value is 70 and 100 - 70 = 30; after
        // setPan(-30) the left is 100, the right is 70, and 70 - 100 = -30.
        if (xform.leftToLeft == 100)
            pan = xform.rightToRight == 100 ? 0 : std::abs(xform.rightToRight) - 100;
        else
            pan = 100 - std::abs(xform.leftToLeft);
        call.result.setNumber(player, pan);
        return;
    }
    case kGetTransform: {
        LegacyScriptObject* out = player->newLegacyObject(0);
        for (int i = 0; i < 4; ++i)
            out->setNumberByName(kRoutingMembers[i], double(xform.*routingField(i)));
        player->setProtoFromGlobalClassName(out, "Object", false);
        call.result = ScriptAtom::object(out);
        return;
    }
    case kGetVolume:
        call.result.setNumber(player, double(xform.volume));
        return;
    case kSetPan: {
        // Starts from centre each time, which also clears cross routing left by setTransform. Only
        // the side turned away from is lowered: 30 sets left to 70. No argument, or NaN, leaves
        // the sound centred.
        xform.leftToLeft = 100;
        xform.leftToRight = 0;
        xform.rightToLeft = 0;
        xform.rightToRight = 100;
        if (call.argumentCount >= 1) {
            const int32_t p = toInt32(player->toNumber(call.arguments[0], false));
            if (p > 0)
                xform.leftToLeft = 100 - p;
            else if (p < 0)
                xform.rightToRight = p + 100;
        }
        return;
    }
    case kSetTransform: {
        // preconvert has already replaced the argument with a plain copy holding numbers, or with
        // undefined when it was no object.
        if (call.argumentCount < 1 || !call.arguments[0].resolved().isObject())
            return;
        LegacyScriptObject* fields = call.arguments[0].resolved().objectValue();
        for (int i = 0; i < 4; ++i) {
            ScriptAtom value = ScriptAtom::undefined();
            if (player->getPropertyByName(fields, kRoutingMembers[i], &value))
                xform.*routingField(i) = toInt32(player->toNumber(value, false));
        }
        return;
    }
    case kSetVolume:
        // Not clamped: values above 100 or below 0 are stored as given, and a call without an
        // argument sets 0.
        xform.volume = call.argumentCount >= 1 ? toInt32(player->toNumber(call.arguments[0], false)) : 0;
        return;
    case kStop:
        stop(call, *record, controlled);
        return;
    case kAttachSound:
        attach(call, self, *record, controlled);
        return;
    case kStart:
        start(call, *record, controlled);
        return;
    case kGetDuration: {
        const double ms = durationOf(call, *record, controlled);
        if (!std::isnan(ms))
            call.result.setNumber(player, ms);
        return;
    }
    case kGetPosition: {
        // Without a timeline or a sound character there is nothing whose position could be told,
        // so the result stays unset.
        if (record->soundId < 0 || (!controlled.timeline && !soundCharacter(call, *record, controlled)))
            return;
        const double samples = double(record->counter.get());
        // The counter runs in samples at 44100 a second: 88200 gives 2000 ms, rounded to the
        // nearest whole one.
        double ms = std::trunc(samples / 44100 * 1000 + 0.5);
        // A stream is never further on than what has arrived of it.
        if (controlled.timeline) {
            const double loaded = std::trunc(controlled.timeline->loadedSoundMs() + 0.5);
            // Zero loaded means no length is known yet, so it does not pull the position down to
            // 0.
            if (loaded != 0 && loaded < ms)
                ms = loaded;
        }
        call.result.setNumber(player, ms);
        return;
    }
    case kLoadSound:
        loadSound(call, self, *record);
        return;
    case kGetBytesLoaded:
    case kGetBytesTotal: {
        // Only a loading timeline counts bytes; none before the total is known.
        const ScriptPlayer* timeline = controlled.timeline;
        if (!timeline)
            return;
        const int64_t total = timeline->bytesTotal();
        if (call.methodId == kGetBytesTotal) {
            if (total > 0)
                call.result.setNumber(player, double(total));
            return;
        }
        const int64_t loaded = timeline->bytesReceived();
        // Capped at the total so progress does not pass 100 percent; while the total is unknown
        // the raw count is given.
        call.result.setNumber(player, double(total > 0 ? std::min(loaded, total) : loaded));
        return;
    }
    case kAnyInaccessibleSound:
        call.result.setBoolean(processSoundMix().areSoundsInaccessible(player->currentSecurityContext()));
        return;
    case kGetCheckPolicyFile:
        call.result.setBoolean(record->checkPolicyFile);
        return;
    case kSetCheckPolicyFile:
        if (call.argumentCount >= 1)
            record->checkPolicyFile = player->valueToBoolean(call.arguments[0].resolved());
        return;
    case kGetId3: {
        const CharacterDefinition* sound = soundCharacter(call, *record, controlled);
        const bool collected = !record->id3v1.empty() || !record->id3v2.empty();
        if (controlled.timeline) {
            // Nothing to show yet is not an access question, so this returns before a violation
            // could be traced.
            if (!sound && !collected)
                return;
            SecurityContext* owner = controlled.timeline->securityContext();
            SecurityContext* current = player->currentSecurityContext();
            if (owner && current && owner != current && current->accessResult(owner) != 1) {
                player->traceSandboxViolation(current->getUrl(), owner->getUrl());
                return;
            }
        }
        if (LegacyScriptObject* tags = legacyId3Object(player, *record, sound))
            call.result = ScriptAtom::object(tags);
        return;
    }
    default:
        return;
    }
}
