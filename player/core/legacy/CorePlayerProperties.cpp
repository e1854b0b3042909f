// player/core/legacy/CorePlayerProperties.cpp: reading properties of the
// older script generation: members with their version gates and getters,
// the names clips answer (children, levels, "_global", "_parent", "_root",
// the built-in clip properties), prototype walks and resolve handlers; and
// the built-in clip properties by index, with the stage quality.
#include "legacy/objects/ActionContext.h"
#include "legacy/objects/HookRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "legacy/objects/TessicStack.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/StringRep16.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/gc/SystemAlloc.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Who may see a member: gate bit and the versions it admits.
struct VersionGate {
    uint32_t bit;
    // Both bounds are inclusive.
    int minimum;
    int maximum;
};
// The first two gates exclude each other: a member carrying both 0x80 and 0x100 is hidden from
// every version in the reader that applies them all.
constexpr VersionGate kGates[] = {
    { 0x80, 6, 255 },
    { 0x100, 0, 5 },
    { 0x400, 7, 255 },
    { 0x1000, 8, 255 },
    { 0x2000, 9, 255 },
    { 0x4000, 10, 255 },
};
// The case-exact reader applies only the gates of versions 8 to 10.
constexpr uint32_t kExactGateBits = 0x1000 | 0x2000 | 0x4000;

// Each gate whose bit is set must admit the version; a member with no gate bits is visible to all.
// With 0x1000, version 7 is refused and version 8 admitted. With 0x80, version 5 is refused by the
// ordinary reader but admitted by the exact one, which skips that gate.
bool visibleTo(uint32_t attributes, int version, bool exact)
{
    for (const VersionGate& gate : kGates) {
        if (!(attributes & gate.bit) || (exact && !(gate.bit & kExactGateBits)))
            continue;
        if (version < gate.minimum || version > gate.maximum)
            return false;
    }
    return true;
}

constexpr int kMaxGetterNesting = 64;

struct QualityName {
    const char* name;
    uint8_t code; // low 3 bits level, 0x08 auto, 0x10 best, 0x20 linear
};
// "AUTOHIGH" is 0x0A, level 2 with the auto bit; "16X16LINEAR" is 0x34, level 4 with the best and
// linear bits. setQualityByName takes the codes apart this way.
constexpr QualityName kQualityNames[] = {
    { "LOW", 0x00 },
    { "MEDIUM", 0x01 },
    { "HIGH", 0x02 },
    { "AUTOLOW", 0x08 },
    { "AUTOMEDIUM", 0x09 },
    { "AUTOHIGH", 0x0A },
    { "BEST", 0x12 },
    { "8X8", 0x13 },
    { "16X16", 0x14 },
    { "8X8LINEAR", 0x33 },
    { "16X16LINEAR", 0x34 },
};

// The values are positions in the table behind propertyNameByIndex. Indices without a constant
// here go through the default branches of the getter and the setter.
enum : int {
    kPropCurrentFrame = 4,
    kPropTotalFrames = 5,
    kPropVisible = 7,
    kPropTarget = 11,
    kPropFramesLoaded = 12,
    kPropName = 13,
    kPropDropTarget = 14,
    kPropUrl = 15,
    kPropHighQuality = 16,
    kPropFocusRect = 17,
    kPropSoundBufTime = 18,
    kPropQuality = 19,
    kPropXMouse = 20,
    kPropYMouse = 21,
    // Must not exceed the size of that table: propertyIndexOf measures the name of each index
    // below it, and past the end the name is null.
    kPropertyCount = 22,
};

// Null for a null object and for one without a script thread or root node, so the readers also use
// it to tell clips from other objects.
SObject* nodeOf(LegacyScriptObject* object)
{
    ScriptThread* thread = object ? object->getScriptThread() : nullptr;
    return thread ? thread->rootObject() : nullptr;
}

} // namespace

// --- Calls the readers make -----------------------------------------------------------------

ScriptAtom CorePlayer::callAndPop(LegacyScriptObject* receiver, LegacyScriptObject* function, int32_t count)
{
    TessicStack& stack = *m_stacks[kArgumentStack];
    // The arguments must already be on the stack. This is the level beneath them, and whatever
    // lies above it after the call is the result: at depth 5 with one argument the mark is 4. If
    // nothing is left above the mark, the result is undefined.
    const uint32_t depth = stack.depth() >= uint32_t(count) ? stack.depth() - uint32_t(count) : 0;
    if (callFunction(receiver, nullptr, function, count, false))
        doActions(0);
    return stack.depth() > depth ? stack.pop() : ScriptAtom::undefined();
}

LegacyScriptObject* CorePlayer::globalClassPrototype(const char* className)
{
    // Does not create the global object, so a property read through here cannot set it up; a
    // missing object, class or prototype gives null.
    LegacyScriptObject* global = getGlobalObject(false);
    LegacyMemberRecord* record = global ? global->findMemberByName(className) : nullptr;
    if (!record || !record->value.isObject())
        return nullptr;
    LegacyMemberRecord* prototype = record->value.objectValue()->findMember(m_names.prototype);
    return prototype && prototype->value.isObject() ? prototype->value.objectValue() : nullptr;
}

// --- The two readers ------------------------------------------------------------------------

bool CorePlayer::getProperty(
    LegacyScriptObject* object, ScriptAtom name, ScriptAtom* out, uint32_t flags, LegacyScriptObject** holder)
{
    return readProperty(object, name, out, flags, holder, false);
}

bool CorePlayer::getPropertyExact(
    LegacyScriptObject* object, ScriptAtom name, ScriptAtom* out, uint32_t flags, LegacyScriptObject** holder)
{
    return readProperty(object, name, out, flags, holder, true);
}

bool CorePlayer::getPropertyByName(LegacyScriptObject* object, const char* name, ScriptAtom* out,
    uint32_t flags, LegacyScriptObject** holder)
{
    // The running code's case rule picks the reader here, so under case-sensitive rules the
    // narrower set of version gates applies too.
    return readProperty(object, internString(name), out, flags, holder, isCaseSensitive());
}

// Shared by both readers. For each object on the chain it tries the members, then the names a clip
// answers, then moves to the prototype; a resolver seen on the way is asked last. A false return
// can mean not found, access refused or the object lost during a script call.
bool CorePlayer::readProperty(LegacyScriptObject* object, ScriptAtom name, ScriptAtom* out, uint32_t flags,
    LegacyScriptObject** holder, bool exact)
{
    *out = ScriptAtom::undefined();
    name = name.resolved();
    if (!object || !name.isText() || name.word < 8)
        return false;
    // The member lookups and name comparisons below are given an interned name.
    if (!name.isName())
        name = internStringRep(name.stringValue());
    const int version = runningVersion();
    // Under the oldest rules only the first object's own members count: the loop ends before
    // prototypes and resolvers, and clip names are not tried.
    const bool oldest = oldestRules();
    const bool wantHolder = (flags & kGetWantHolder) && holder;
    if (wantHolder)
        *holder = nullptr;
    LegacyScriptObject* resolver = nullptr;
    int steps = 0;
    // 2. Walk the object and its prototype chain.
    for (LegacyScriptObject* current = object; current;) {
        // a.
        const bool access = canAccessObject(current, true);
        // Without access the members are skipped, but a clip may still answer some built-in names
        // before the walk ends with a refusal below.
        if (access) {
            LegacyMemberRecord* member = exact ? current->findMemberExact(name) : current->findMember(name);
            // A member hidden by its gates counts as absent, so the search goes on and may find
            // the same name further up.
            if (member && visibleTo(member->getAttributes(), version, exact)) {
                if (wantHolder)
                    *holder = current;
                // The object first asked is passed as the receiver, so a getter found on a
                // prototype runs on the instance.
                return readMemberValue(object, current, member, name, out, exact);
            }
        }
        // Until an owner is found, the object first asked is reported as the holder; a later
        // member match replaces it.
        if (wantHolder && !*holder)
            *holder = object;
        // b.
        if (!oldest && nodeOf(current)) {
            // Stays -1 unless the clip's level lookup decides. A false return with 0 ends the
            // whole read, while any other value lets the walk go on to the prototype.
            int verdict = -1;
            if (readClipName(current, name, out, access, exact, &verdict))
                return true;
            if (verdict == 0)
                return false;
        }
        // d.
        if (oldest)
            break;
        if (!access) {
            *out = ScriptAtom::undefined();
            return false;
        }
        // Only the first resolver on the chain is kept, so an object's own handler wins over an
        // inherited one.
        if ((flags & kGetAllowResolve) && !resolver && (current->flags() & LegacyScriptObject::kHasResolver))
            resolver = current;
        LegacyScriptObject* next = current->getProtoObject();
        // Reached only when no member or clip name matched, so a real member of that name comes
        // first. The link of the object at hand is the answer, and a missing link counts as not
        // found.
        if (version >= 6 && namesEqual(name, m_names.proto, exact || isCaseSensitive())) {
            *out = next ? ScriptAtom::object(next) : ScriptAtom::undefined();
            return next != nullptr;
        }
        // A clip without a prototype link still inherits from the global MovieClip class.
        if (!next && nodeOf(current))
            next = globalClassPrototype("MovieClip");
        // The count also ends a chain that loops back on itself. A resolver found before the limit
        // is still asked.
        if (next && ++steps > LegacyScriptObject::kMaxPrototypeDepth) {
            m_debugger->reportLimit(3);
            setDepthExceeded();
            break;
        }
        current = next;
    }
    // 5. Not found: ask the resolver, if any, and check the object survived.
    if (!resolver)
        return false;
    LegacyMemberRecord* handler = resolver->findResolveMember();
    if (!handler || !handler->value.isObject())
        return false;
    // The handler runs script that may destroy the object, so only a weak reference is kept. The
    // return value says whether the object survived, not whether the handler knew the name.
    VHgc::GCWeakRef* start = VHgc::GC::getWeakRef(object);
    m_stacks[kArgumentStack]->push(name);
    *out = callAndPop(object, handler->value.objectValue(), 1);
    return start->get() != nullptr;
}

// Gives the stored value, or what the getter returns when one may run.
bool CorePlayer::readMemberValue(LegacyScriptObject* receiver, LegacyScriptObject* owner,
    LegacyMemberRecord* member, ScriptAtom name, ScriptAtom* out, bool exact)
{
    // 4. Refresh a bound variable, then read the value or run its getter.
    refreshBoundVariable(owner, member, name);
    HookRecord* hook = nullptr;
    // The exact reader looks for a hook only when the member is marked as hooked; the other reader
    // looks each time.
    if (!exact || (member->getAttributes() & kMemberHooked))
        hook = owner->findWatch(name);
    // If one of these conditions holds, the stored value is returned instead. The nesting test
    // lets 65 calls stack up: the first starts at 0, the last at 64, and the next read finds 65
    // and gets the stored value.
    if (!hook || !hook->hasGetter() || hook->busy || m_suppressGetters || hook->nesting > kMaxGetterNesting
        || !hook->getter.isObject()) {
        *out = member->value;
        return true;
    }
    VHgc::GCWeakRef* start = VHgc::GC::getWeakRef(receiver);
    // From version 7 a getter may re-enter itself up to the limit. In older versions the busy flag
    // stops the first re-entry, so a getter reading its own property gets the stored value. The
    // choice is kept in a local so that the same field is restored after the call.
    const bool counts = runningVersion() >= 7;
    if (counts)
        ++hook->nesting;
    else
        hook->busy = 1;
    *out = callAndPop(receiver, hook->getter.objectValue(), 0);
    if (counts)
        --hook->nesting;
    else
        hook->busy = 0;
    // False if the getter destroyed the receiver, even though the result is already stored.
    return start->get() != nullptr;
}

// Answers in a fixed order: the special underscore names, levels, child clips, then built-in
// properties. The clip must have a node, which readProperty checks before calling.
bool CorePlayer::readClipName(
    LegacyScriptObject* clip, ScriptAtom name, ScriptAtom* out, bool access, bool exact, int* verdict)
{
    const StringRep16* text = name.stringValue();
    const bool underscore = text->length() > 0 && text->getChars()[0] == u'_';
    const bool caseSensitive = exact || isCaseSensitive();
    if (underscore) {
        if (runningVersion() >= 6 && namesEqual(name, m_names.global, caseSensitive)) {
            // Reading "_global" sets the global object up if it does not exist yet; during the
            // set-up it gives what is there so far.
            LegacyScriptObject* global = getGlobalObject(true);
            *out = global ? ScriptAtom::object(global) : ScriptAtom::undefined();
            return global != nullptr;
        }
        if (namesEqual(name, internString("_parent"), caseSensitive)) {
            *out = getParentProperty(clip);
            return true;
        }
        if (namesEqual(name, internString("_root"), caseSensitive)) {
            *out = getRootProperty(clip, nullptr);
            return true;
        }
    }
    *verdict = getLevelProperty(name, out);
    // 1 means the name was a level and is answered, 0 that the search must end; other values go on
    // to the children.
    if (*verdict == 1)
        return true;
    if (*verdict == 0)
        return false;
    SObject* node = nodeOf(clip);
    if (access) {
        // The buffer is freed on both ways out of this block. A failed conversion is compared as
        // an empty name.
        char* bytes = text->toUtf8();
        const size_t length = bytes ? std::strlen(bytes) : 0;
        // Children come before the built-in properties, so a child named "_x" hides the
        // coordinate.
        for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
            if (!child->thread() || !nodeNameEquals(child, bytes ? bytes : "", length))
                continue;
            std::free(bytes);
            LegacyScriptObject* object = clipObject(child);
            // For exact reads from version 8 on, a child still without a prototype gets
            // MovieClip's now, before script sees it.
            if (object && exact && runningVersion() >= 8 && !object->getProtoObject())
                if (LegacyScriptObject* proto = globalClassPrototype("MovieClip"))
                    object->setProto(ScriptAtom::object(proto), 0);
            *out = object ? ScriptAtom::object(object) : ScriptAtom::undefined();
            return object != nullptr;
        }
        std::free(bytes);
    }
    const int index = propertyIndexOf(name);
    if (index < 0)
        return false;
    // Without access the exact reader withholds the mouse position; the other built-in properties
    // are still answered.
    if (exact && !access && (index == kPropXMouse || index == kPropYMouse))
        return false;
    return getPropertyByIndex(clip, index, out);
}

// --- Built-in clip properties ---------------------------------------------------------------

int CorePlayer::propertyIndexOf(ScriptAtom name) const
{
    name = name.resolved();
    if (!name.isText() || name.word < 8)
        return -1;
    const StringRep16* text = name.stringValue();
    const char16_t* units = text->getChars();
    if (text->length() < 2 || units[0] != u'_')
        return -1;
    for (int index = 0; index < kPropertyCount; ++index) {
        const char* candidate = propertyNameByIndex(index);
        // Equal lengths also keep the character loop inside the candidate.
        if (int32_t(std::strlen(candidate)) != text->length())
            continue;
        bool same = true;
        for (int32_t i = 0; same && i < text->length(); ++i) {
            char16_t c = units[i];
            // Only A to Z are lowered, whatever the version's case rule: "_ALPHA" gives 6 even for
            // case-sensitive code.
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
            same = c == char16_t(candidate[i]);
        }
        if (same)
            return index;
    }
    return -1;
}

// The auto and linear settings do not show in the name: after "AUTOHIGH" this gives "HIGH", after
// "8X8LINEAR" it gives "8X8". A level outside 0 to 4 gives null.
const char* CorePlayer::qualityName() const
{
    switch (m_quality) {
    case 0:
        return "LOW";
    case 1:
        return "MEDIUM";
    case 2:
        return m_bestQuality ? "BEST" : "HIGH";
    case 3:
        return "8X8";
    case 4:
        return "16X16";
    default:
        return nullptr;
    }
}

// Case is ignored. An unknown name changes nothing and gives false.
bool CorePlayer::setQualityByName(const char* name)
{
    if (!name)
        return false;
    for (const QualityName& entry : kQualityNames) {
        if (VexaString::compareNoCase(name, entry.name) != 0)
            continue;
        const int32_t before = m_quality;
        const bool bestBefore = m_bestQuality;
        m_quality = entry.code & 7;
        m_autoQuality = entry.code & 0x08;
        m_bestQuality = entry.code & 0x10;
        m_linearQuality = entry.code & 0x20;
        // "HIGH" to "BEST" keeps level 2 but flips the best flag, so the views are resized. A
        // change of only the auto or linear flag does not resize them.
        if (m_quality != before || m_bestQuality != bestBefore)
            resizeViewsForQuality();
        return true;
    }
    return false;
}

// True means the index was answered, even if the answer is undefined.
bool CorePlayer::getPropertyByIndex(LegacyScriptObject* clip, int index, ScriptAtom* out)
{
    *out = ScriptAtom::undefined();
    SObject* node = nodeOf(clip);
    if (!node || index < 0 || index >= kPropertyCount)
        return false;
    ScriptThread* thread = node->thread();
    ScriptPlayer* movie = thread->movie();
    // For these kinds the frame properties and the drop target read as undefined, and the read
    // still succeeds.
    const bool plainKind = clip->kind() == 2 || clip->kind() == 3;
    switch (index) {
    // The thread counts frames from 0, script from 1: frame 0 reads as 1.
    case kPropCurrentFrame:
        *out = plainKind ? ScriptAtom::undefined() : ScriptAtom::integer(thread->currentFrame() + 1);
        return true;
    case kPropTotalFrames:
        *out = plainKind ? ScriptAtom::undefined() : ScriptAtom::integer(thread->totalFrames());
        return true;
    case kPropVisible:
        *out = ScriptAtom::boolean(node->hasFlag(SObject::kVisible));
        return true;
    case kPropTarget: {
        // Version-8 movies stop the path at lock-root clips.
        SObject* parent = node->parent();
        // A parent of version 8 or later is enough, so an older movie loaded into a newer one
        // follows the newer rule.
        const bool lockRoots
            = clipMovieVersion(thread) >= 8 || (parent && clipMovieVersion(parent->thread()) >= 8);
        VexaString path;
        buildTargetPathOfNode(path, node, '/', lockRoots ? 1 : 0);
        out->setString(this, path.c_str(), currentQMVVersion());
        return true;
    }
    case kPropFramesLoaded:
        if (plainKind)
            return true;
        // Only a movie's root has frames still to arrive, and its count is capped at the total: 12
        // loaded of 10 reads as 10. A nested clip reports all its frames.
        if (movie && movie->rootObject() == node)
            *out = ScriptAtom::integer(std::min(movie->framesLoaded(), movie->totalFrames()));
        else
            *out = ScriptAtom::integer(thread->totalFrames());
        return true;
    case kPropName:
        if (node->hasTextName())
            *out = node->name();
        else
            out->setString(this, "", currentQMVVersion());
        return true;
    case kPropDropTarget:
        if (!plainKind)
            out->setString(this, "", currentQMVVersion());
        return true;
    case kPropUrl:
        out->setString(this, movie ? movie->url().c_str() : "", currentQMVVersion());
        return true;
    case kPropHighQuality:
        *out = ScriptAtom::integer(m_bestQuality ? 2 : m_quality == kQualityHigh ? 1 : 0);
        return true;
    case kPropFocusRect: {
        // Below version 6 the answer is a number taken from the top node. Later versions give a
        // boolean for a movie root, and for other clips their own setting, where a negative value
        // means unset and reads as null.
        const SObject* top = node->top();
        if (clipMovieVersion(thread) < 6)
            *out = ScriptAtom::integer(top->focusRect ? 1 : 0);
        else if (node->characterType() == CharacterDefinition::kMovieRoot)
            *out = ScriptAtom::boolean(top->focusRect);
        else if (node->ownFocusRect() < 0)
            *out = ScriptAtom::null();
        else
            *out = ScriptAtom::boolean(node->ownFocusRect() > 0);
        return true;
    }
    case kPropSoundBufTime:
        *out = ScriptAtom::integer(m_soundBufferTime);
        return true;
    case kPropQuality: {
        const char* quality = qualityName();
        out->setString(this, quality ? quality : "", currentQMVVersion());
        return true;
    }
    default:
        *out = newNumberAtom(getLegacyDisplayProperty(node, index));
        return true;
    }
}

// Text-like properties are handled and returned from inside the switch; a case that breaks out
// goes on to the number conversion at the end.
void CorePlayer::setPropertyByIndex(LegacyScriptObject* clip, int index, ScriptAtom value)
{
    SObject* node = nodeOf(clip);
    if (!node || index < 0 || index >= kPropertyCount)
        return;
    value = value.resolved();
    switch (index) {
    case kPropTarget:
    case kPropDropTarget:
    case kPropUrl:
        return; // read-only
    case kPropName: {
        // Assigning null leaves the name as it is.
        if (value.typeCode() == kAtomTypeNull)
            return;
        char* text = valueToNewCString(value);
        node->setName(ScriptAtom::string(StringRep16::fromCString(this, text, currentQMVVersion())));
        // The text is a fresh buffer owned here, and the name was built from it, so it can go now.
        VHgc::systemFree(text);
        node->autoNamed = false;
        // Paths of the clip and of everything below it change.
        node->dropCachedPaths();
        return;
    }
    case kPropFocusRect:
        // Undefined or null clears the clip's own setting to -1, so it reads as null again. Movie
        // roots and versions below 6 take the numeric path instead.
        if (clipMovieVersion(node->thread()) >= 6
            && node->characterType() != CharacterDefinition::kMovieRoot) {
            const uint32_t type = value.typeCode();
            if (type == kAtomTypeUndefined || type == kAtomTypeNull)
                node->setOwnFocusRect(-1);
            else
                node->setOwnFocusRect(valueToBoolean(value) ? 1 : 0);
            return;
        }
        break;
    case kPropQuality: {
        char* text = valueToStringStrict(value);
        setQualityByName(text);
        VHgc::systemFree(text);
        return;
    }
    default:
        break;
    }
    // Objects first give their number value.
    const double number = valueToNumber(value, false);
    // A value that is not a number leaves the property unchanged.
    if (std::isnan(number))
        return;
    setNumericProperty(node, index, number);
}

// For callers that already hold a number: no script conversion runs. The index is passed on
// unchecked, so it must be a valid property index.
void CorePlayer::setNumericPropertyIfNumber(LegacyScriptObject* object, int index, double value)
{
    SObject* node = nodeOf(object);
    if (node && !std::isnan(value))
        setNumericProperty(node, index, value);
}
