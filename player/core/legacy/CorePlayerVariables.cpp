// player/core/legacy/CorePlayerVariables.cpp: variables of the older script
// generation, read and written through the running code's scope chain and
// target paths ("a.b.x", "/a/b:x"), and frame references ("clip:label").
#include "legacy/objects/ActionContext.h"
#include "legacy/objects/HookRecord.h"
#include "legacy/objects/LegacyCounting.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScopeLink.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/NumberText.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/StringRep16.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/SystemAlloc.h"
#include "tools/debug/PlayerDebugger.h"

#include <cstring>
#include <string>

namespace {

// Looks up and assigns script variables by turning a name into text, building a list of scope
// objects and splitting the text into a target path and a variable name. Reads and writes both
// walk that list from its front, so the order buildScopeChain gives it decides which object wins.
// Entries without an object keep their position as a placeholder, which the walks skip. Frame
// references reuse the same split to find their clip. Texts converted from names are held in
// CText, which frees them on every return path.
struct CText {
    char* text;
    ~CText() { VHgc::systemFree(text); }
    const char* get() const { return text ? text : ""; }
};

// The length test comes first, so the comparison can't start before the text when the suffix is
// longer than it.
bool endsWith(const char* text, size_t length, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return length >= n && std::memcmp(text + length - n, suffix, n) == 0;
}

} // namespace

// --- Scope chain ----------------------------------------------------------------------------

LegacyScriptObject* CorePlayer::scopePlaceholder()
{
    // Created on first use and retained once, so the same object serves every chain. Readers
    // recognise it by its address and skip it.
    if (!m_scopePlaceholder) {
        m_scopePlaceholder = newLegacyObject(0);
        retainObject(m_scopePlaceholder);
    }
    return m_scopePlaceholder;
}

// Fills out, which must have room for kMaxScopeEntries, and returns the number of entries used. A
// null base stands for the root movie's clip object.
int CorePlayer::buildScopeChain(LegacyScriptObject* base, LegacyScriptObject** out)
{
    if (!base)
        base = clipObject(m_rootMovie.get());
    // Under the oldest rules there is no chain: only the base is searched, and _global is not
    // added.
    if (oldestRules()) {
        out[0] = base;
        return 1;
    }
    int count = 0;
    if (m_currentContextRecord && m_currentContextRecord->scope()) {
        for (ScopeLink* link = m_currentContextRecord->scope(); link && count < kMaxScopeEntries;
             link = link->next()) {
            // A link without an object still takes a slot. Dropping it would shift the later
            // entries, and both the replacement below and setVariable's fallback count from the
            // end of the chain.
            LegacyScriptObject* entry = link->object() ? link->object()->getObject(true) : nullptr;
            out[count++] = entry ? entry : scopePlaceholder();
        }
        // The entry before the last is meant to be the base clip, so a different one is replaced:
        // with four links that is out[2]. It stays when it is the base itself or belongs to the
        // same script thread, or when the base sits on the global level.
        if (count >= 3) {
            LegacyScriptObject*& second = out[count - 2];
            ScriptThread* baseThread = base ? base->getScriptThread() : nullptr;
            const bool standsForBase
                = second == base || (baseThread && second->getScriptThread() == baseThread);
            if (!standsForBase && !(baseThread && clipLevel(baseThread) == ScriptPlayer::kGlobalLevel))
                second = base;
        }
        return count;
    }
    // Without scope links the chain is the base followed by _global, so count - 2 is index 0 and
    // new variables land on the base.
    out[count++] = base;
    if (LegacyScriptObject* global = getGlobalObject(true))
        out[count++] = global;
    return count;
}

// Returns the index of the separator, or -1 when the whole text is a variable name. The separator
// belongs to neither part: "a.b.x" gives 3, so the target is "a.b" and the variable "x"; "/a/b:x"
// gives 4.
int32_t CorePlayer::splitVariablePath(const char* text) const
{
    if (!text)
        return -1;
    const size_t length = std::strlen(text);
    // For example, "field.scroll" has 12 characters and the suffix 7, so the result is 5. Other
    // dots don't split a name under these rules.
    if (oldestRules()) {
        // A trailing ".scroll" or ".maxscroll" separates the field's property.
        for (const char* suffix : { ".scroll", ".maxscroll" })
            if (endsWith(text, length, suffix))
                return int32_t(length - std::strlen(suffix));
        const char* colon = std::strrchr(text, ':');
        return colon ? int32_t(colon - text) : -1;
    }
    // Scanning backwards makes the last separator win. "..:x" splits at 2, while "a.." gives -1
    // because both dots are rejected. Reading text[i + 1] at the last character meets the
    // terminating zero.
    for (size_t i = length; i-- > 0;) {
        if (text[i] == ':')
            return int32_t(i);
        // A dot of ".." belongs to the path.
        if (text[i] == '.' && !(i > 0 && text[i - 1] == '.') && text[i + 1] != '.')
            return int32_t(i);
    }
    return -1;
}

// --- Reading and writing --------------------------------------------------------------------

bool CorePlayer::getVariable(
    LegacyScriptObject* base, ScriptAtom name, ScriptAtom* out, LegacyScriptObject** holder, uint32_t flags)
{
    *out = ScriptAtom::undefined();
    if (holder)
        *holder = nullptr;
    const CText text { valueToNewCString(name) };
    const char* path = text.get();
    ScriptThread* baseThread = base ? base->getScriptThread() : nullptr;
    // 1. A slash path names a clip target.
    if (!oldestRules() && std::strchr(path, '/') && !std::strchr(path, '.') && !std::strchr(path, ':')) {
        ScriptThread* movie = baseThread ? baseThread->movie() : m_rootMovie.get();
        if (LegacyScriptObject* target = findAccessibleTarget(movie, path, false)) {
            *out = ScriptAtom::object(target);
            // The clip itself is the value here, so holder stays null although the call succeeds.
            // A slash path that finds no target goes on to the ordinary lookup under its whole
            // text.
            return true;
        }
    }
    // The scope chain from the base, and the path split into target and variable.
    LegacyScriptObject* chain[kMaxScopeEntries];
    const int count = buildScopeChain(base, chain);
    const int32_t separator = splitVariablePath(path);
    const std::string target = separator >= 0 ? std::string(path, size_t(separator)) : std::string();
    const ScriptAtom variable = separator >= 0
        ? internStringForVersion(path + separator + 1, currentQMVVersion())
        : (name.isName() ? name : internStringForVersion(path, currentQMVVersion()));
    // 4. Read the variable from the first scope entry that has it.
    const bool exact = isCaseSensitive();
    for (int i = 0; i < count; ++i) {
        LegacyScriptObject* entry = chain[i];
        if (entry == m_scopePlaceholder)
            continue;
        // The target is resolved afresh from each entry, so a path that fails from one may still
        // succeed from a later one. An empty target, as in ":x", means the entry itself.
        if (separator >= 0) {
            entry = target.empty() ? entry : resolveTargetPath(entry, target.c_str(), 0);
            if (!entry)
                continue;
        }
        LegacyScriptObject* found = nullptr;
        if (readProperty(entry, variable, out, flags | kGetWantHolder, &found, exact)) {
            if (holder)
                *holder = found ? found : entry;
            return true;
        }
    }
    *out = ScriptAtom::undefined();
    // The result tells a missing variable from one that exists and holds undefined; out is
    // undefined in both cases.
    return false;
}

// Returns null only when the variable isn't found. One that holds undefined still gives a text:
// "undefined" from version 7 on, "" before.
char* CorePlayer::getVariableText(LegacyScriptObject* base, ScriptAtom name)
{
    ScriptAtom value;
    return getVariable(base, name, &value, nullptr, 0) ? valueToNewCString(value) : nullptr;
}

char* CorePlayer::getVariableTextStrict(LegacyScriptObject* base, ScriptAtom name)
{
    ScriptAtom value;
    return getVariable(base, name, &value, nullptr, 0) ? valueToStringStrict(value) : nullptr;
}

// A name with a target path is written to that target only. A plain name goes to the first scope
// entry that claims it, or else to a fallback entry near the end of the chain.
void CorePlayer::setVariable(LegacyScriptObject* base, ScriptAtom name, ScriptAtom value)
{
    const CText text { valueToNewCString(name) };
    const char* path = text.get();
    LegacyScriptObject* chain[kMaxScopeEntries];
    const int count = buildScopeChain(base, chain);
    const int32_t separator = splitVariablePath(path);
    const ScriptAtom variable = separator >= 0
        ? internStringForVersion(path + separator + 1, currentQMVVersion())
        : (name.isName() ? name : internStringForVersion(path, currentQMVVersion()));
    const bool oldest = oldestRules();
    // The oldest rules get -1, which turns off the property route below and makes every write an
    // ordinary member write.
    const int index = oldest ? -1 : propertyIndexOf(variable);
    auto write = [&](LegacyScriptObject* entry) {
        if (index >= 0 && entry->getScriptThread() && entry->getScriptThread()->rootObject())
            setPropertyByIndex(entry, index, value);
        else
            entry->setMember(variable, value, 0);
    };
    // A target path: the first entry it resolves from receives the write.
    if (separator >= 0) {
        const std::string target(path, size_t(separator));
        for (int i = 0; i < count; ++i) {
            if (chain[i] == m_scopePlaceholder)
                continue;
            LegacyScriptObject* entry
                = target.empty() ? chain[i] : resolveTargetPath(chain[i], target.c_str(), 0);
            if (entry) {
                write(entry);
                return;
            }
        }
        // When the target resolves from no entry the write is dropped; no variable is created
        // under the full path text.
        return;
    }
    // 5. Set the variable on the first scope entry that has it.
    const bool exact = isCaseSensitive();
    for (int i = 0; i < count; ++i) {
        LegacyScriptObject* entry = chain[i];
        if (entry == m_scopePlaceholder)
            continue;
        // A built-in property name is claimed by the first clip entry with a root object, before
        // any member of the same name is looked for.
        if (index >= 0 && entry->getScriptThread() && entry->getScriptThread()->rootObject()) {
            setPropertyByIndex(entry, index, value);
            return;
        }
        if (exact ? entry->findMemberExact(variable) : entry->findMember(variable)) {
            entry->setMember(variable, value, 0);
            return;
        }
        // A prototype's setter claims the name for the entry.
        int steps = 0;
        for (LegacyScriptObject* proto = entry->getProtoObject(); proto; proto = proto->getProtoObject()) {
            // The step limit ends the walk on a cyclic or very long prototype chain. Only this
            // entry's walk stops; the outer loop then tries the next entry.
            if (++steps > LegacyScriptObject::kMaxPrototypeDepth) {
                m_debugger->reportLimit(3);
                setDepthExceeded();
                break;
            }
            if (!(proto->flags() & LegacyScriptObject::kHasAccessors))
                continue;
            HookRecord* hook = proto->findWatch(variable);
            if (hook && (hook->hasGetter() || hook->hasSetter())) {
                // The write goes to the entry, not to the prototype that holds the accessor.
                entry->setMember(variable, value, 0);
                return;
            }
        }
    }
    // No entry claims the name: the one before _global receives it.
    LegacyScriptObject* receiver = count >= 2 ? chain[count - 2] : count == 1 ? chain[0] : nullptr;
    // With three entries the receiver is chain[1], with one it is chain[0]. If that slot is a
    // placeholder, the write is dropped, so no variable ends up on the shared object.
    if (receiver && receiver != m_scopePlaceholder)
        receiver->setMember(variable, value, 0);
}

void CorePlayer::setVariableFromStrings(ScriptThread* movie, const char* name, const char* text)
{
    ScriptAtom value;
    // The text is built for the version of the movie that receives it, or the running code's
    // version when no movie is given; the null base then leads to the root movie.
    value.setString(this, text, movie ? clipMovieVersion(movie) : currentQMVVersion());
    setVariable(movie ? clipObject(movie) : nullptr, internString(name), value);
}

// --- Bound text fields ----------------------------------------------------------------------

void CorePlayer::refreshBoundVariable(LegacyScriptObject* object, LegacyMemberRecord* member, ScriptAtom name)
{
    // A member that already holds text is left alone, so a field's text only replaces values of
    // other types.
    if (member->value.isText() || editTextTableEmpty() || !object->getScriptThread())
        return;
    const char* text = boundFieldText(memberPathText(object->getScriptThread(), name));
    if (!text)
        return;
    object->setMember(name, internStringForVersion(text, currentQMVVersion()), 0);
}

// --- Frame references and the action context's value ----------------------------------------

ScriptThread* CorePlayer::parseFrameTarget(const char* text, ScriptThread* baseMovie, int32_t* frame)
{
    if (!text)
        return nullptr;
    ScriptThread* movie = baseMovie;
    const char* frameText = text;
    double number;
    std::string target;
    // Text that converts to a number as a whole is not split, so a decimal point isn't taken for a
    // path separator. Otherwise "a.b:start" gives the target "a.b" and the frame text "start".
    if (!textToNumber(text, &number, true)) {
        const int32_t separator = splitVariablePath(text);
        if (separator >= 0) {
            target.assign(text, size_t(separator));
            frameText = text + separator + 1;
            LegacyScriptObject* found = findAccessibleTarget(baseMovie, target.c_str(), false);
            movie = found ? found->getScriptThread() : nullptr;
        }
    }
    // The target was not found or is not a clip. This must come before the label lookup, which
    // needs a movie.
    if (!movie)
        return nullptr;
    int32_t parsed;
    int32_t result;
    // Frame numbers in text count from 1 and the result from 0: "5" gives 4, while "0" gives -1
    // and is rejected below. Text that isn't an integer is looked up as a label.
    if (parseIntegerRadix(frameText, &parsed, 10, true))
        result = parsed > 0 ? parsed - 1 : -1;
    else
        result = frameOfLabel(movie, frameText);
    // On failure frame is left unwritten, so callers must test the returned movie first.
    if (result < 0)
        return nullptr;
    *frame = result;
    return movie;
}

// Mode 1 stores the value as the context's result and returns it; other modes read it. Without a
// running context both give undefined and nothing is stored.
ScriptAtom CorePlayer::actionContextValueAccessor(int mode, ScriptAtom value)
{
    ActionContext* context = m_currentContextRecord;
    if (!context)
        return ScriptAtom::undefined();
    if (mode == 1) {
        context->result = value;
        return value;
    }
    ScriptAtom current = context->result;
    // A text result that names an accessible clip is returned as a reference to it. Only the local
    // value changes; the context keeps the text, so each read resolves it again.
    if (current.isText()) {
        const CText text { valueToNewCString(current) };
        if (LegacyScriptObject* clip = findAccessibleTarget(m_rootMovie.get(), text.get(), false))
            if (clip->getScriptThread())
                current.makeClipReference(this, clip->getScriptThread());
    }
    return current;
}
