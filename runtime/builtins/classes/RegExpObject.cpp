// runtime/builtins/classes/RegExpObject.cpp
#include "runtime/builtins/classes/RegExpObject.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "gen/errors/ErrorIds.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/vm/core/CompiledRegExpHolder.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/RegExpCache.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

namespace {

// Group numbers a named group may have for its name to be set.
constexpr uint32_t kHighestNamedGroup = 48;
// Argument lists of replacer functions up to this many atoms stay on the
// native stack; longer ones take scratch memory, which reaps scan as well.
constexpr uint32_t kStackArguments = 64;

// The byte length of the UTF-8 sequence at a lead byte (1 for a stray
// continuation byte and for the terminating NUL).
int32_t sequenceLength(uint8_t lead)
{
    // Judged by the lead byte alone: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3 and 0xF0 gives 4.
    // The bytes that follow are not looked at, so callers check the result against the subject's
    // end.
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

bool isDigit(uint8_t b)
{
    return b >= '0' && b <= '9';
}

ScriptObject* newEmptyArray(Toplevel* toplevel)
{
    ScriptObject* array = ObjectCreators::current()->newArray(toplevel, nullptr, 0);
    // A missing array is reported as an error here, so callers use the result without a check.
    if (!array)
        toplevel->throwError(errors::kError1001, toplevel->core()->newStringLatin1("ArrayClass::newArray"));
    return array;
}

// The text of subject bytes [start, end): cut from the subject when every
// character is one byte, decoded otherwise.
String* textOf(TvmCore* core, String* subject, const Utf8PositionCache& utf8, int32_t start, int32_t end)
{
    // Equal byte and character counts mean that every character is ASCII, so byte offsets are
    // character indexes too. For "éa" the counts are 3 and 2, and the bytes have to be decoded.
    if (utf8.length() == subject->length())
        return subject->substring(start, end);
    return core->newStringUTF8(reinterpret_cast<const uint8_t*>(utf8.bytes()) + start, end - start);
}

// Scratch memory for count atoms, given back when the guard goes.
class ScratchAtoms {
public:
    ScratchAtoms(VHgc::GC* gc, Atom* onStack, uint32_t count)
        : m_atoms(onStack)
    {
        // count includes the receiver, so a list of exactly 64 atoms still uses the caller's array
        // and 65 takes scratch memory.
        if (count > kStackArguments)
            m_atoms = static_cast<Atom*>(gc->allocScratch(size_t(count) * sizeof(Atom), m_mark));
        // Fills each slot before other code can run, so a reap that scans the list meets no stray
        // bits. It also leaves the receiver undefined for replaceWithFunction.
        for (uint32_t i = 0; i < count; ++i)
            m_atoms[i] = kUndefinedAtom;
    }
    ~ScratchAtoms()
    {
        // The mark has a gc only when scratch memory was taken; a list on the caller's stack needs
        // no release.
        if (m_mark.gc)
            m_mark.gc->freeScratchTo(m_mark.top);
    }
    // Not copyable, as two guards would give back the same scratch mark.
    ScratchAtoms(const ScratchAtoms&) = delete;
    ScratchAtoms& operator=(const ScratchAtoms&) = delete;
    Atom* atoms() { return m_atoms; }

private:
    Atom* m_atoms;
    VHgc::GCScratchMark m_mark;
};

} // namespace

RegExpObject::RegExpObject(VTable* vtable, ScriptObject* delegate)
    : ScriptObject(vtable, delegate)
{
}

// The subject bytes are FixedMalloc memory, which the collector does not manage, so they are freed
// by hand; the three counted fields give up their references.
RegExpObject::~RegExpObject()
{
    dropExecText();
    releaseFieldOfDying(this, &m_execSubject);
    releaseFieldOfDying(this, &m_source);
    releaseFieldOfDying(this, &m_holder);
}

// Reports the same three counted fields that the destructor releases; a new managed field has to
// be added in both places. m_execBytes is left out because it is not collector memory.
bool RegExpObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_source);
    gc->traceObjectPointer(m_holder);
    gc->traceObjectPointer(m_execSubject);
    return false;
}

// Keeps the UTF-8 form of the last subject, so a loop of exec calls on one String converts it
// once. The test is by pointer, not by text: an equal but different String is converted again. The
// counted reference in m_execSubject keeps the old String alive, so its address cannot come back
// as another subject while the bytes are kept.
Utf8PositionCache RegExpObject::execText(String* subject)
{
    if (subject != m_execSubject) {
        dropExecText();
        const StringUtf8Copy copy(subject);
        // One byte more than the length, for the terminating NUL, which is copied along.
        m_execBytes = static_cast<char*>(VHgc::FixedMalloc::instance()->alloc(size_t(copy.length()) + 1));
        std::memcpy(m_execBytes, copy.c_str(), size_t(copy.length()) + 1);
        m_execLength = copy.length();
        storeCountedField(gc(), this, &m_execSubject, subject);
    }
    return Utf8PositionCache(subject, m_execBytes, m_execLength);
}

// Leaves m_execSubject as it is, so a caller must store another subject or be the destructor.
// Otherwise execText would take the old subject as still converted and hand out null bytes.
void RegExpObject::dropExecText()
{
    if (m_execBytes)
        VHgc::FixedMalloc::instance()->free(m_execBytes);
    m_execBytes = nullptr;
    m_execLength = 0;
}

void RegExpObject::setSource(String* source)
{
    storeCountedField(gc(), this, &m_source, source);
}

void RegExpObject::setHolder(CompiledRegExpHolder* holder)
{
    storeCountedField(gc(), this, &m_holder, holder);
}

// Needs a holder, so compile or copyFrom must have run.
CompiledRegExp* RegExpObject::program() const
{
    return &m_holder->program();
}

// --- Construction ---------------------------------------------------------------

void RegExpObject::compile(String* source, String* flags, MethodEnv* env)
{
    TvmCore* core = this->core();
    setSource(source);
    RegExpCache& cache = core->regexpCache();
    bool hit = false;
    // On a miss the lookup still gives an entry, which is filled by the store at the end. A hit
    // restores everything that scanning and compiling would have worked out, and shares the
    // compiled program through its holder.
    RegExpCacheEntry* entry = cache.lookup(source, flags, hit);
    if (hit) {
        m_options = entry->options;
        m_global = entry->global;
        m_hasNamedGroups = entry->hasNamedGroups;
        setHolder(entry->compiled);
        return;
    }
    // The options start from UTF mode, since patterns and subjects are handed over as UTF-8;
    // parseFlags only adds bits. This must come before the scan's result is used.
    m_options = kUtf;
    m_global = false;
    // Runs even when flags are given, because it also sets m_hasNamedGroups.
    const int32_t flagsInSource = scanSource(flags != nullptr);
    if (flags)
        parseFlags(flags, 0);
    else if (flagsInSource >= 0)
        parseFlags(source, flagsInSource);

    // A pattern the engine rejects leaves the holder without a program.
    CompiledRegExpHolder* holder = CompiledRegExpHolder::create(gc());
    // The holder is stored before compiling, so this object already owns a reference to it while
    // the compiler runs.
    setHolder(holder);
    const StringUtf8Copy pattern(source);
    holder->program().compile(core, env, pattern.c_str(), size_t(pattern.length()), uint32_t(m_options));
    cache.store(entry, source, flags, holder, m_options, m_global, m_hasNamedGroups);
}

// The compiled program is shared, not built again, while the scan position starts at 0. The kept
// subject bytes are not taken over, so each object converts its own.
void RegExpObject::copyFrom(const RegExpObject* other)
{
    setSource(other->m_source);
    setHolder(other->m_holder);
    m_options = other->m_options;
    m_global = other->m_global;
    m_hasNamedGroups = other->m_hasNamedGroups;
    m_lastIndex = 0;
}

// "(?P<" marks named groups. Without a flags String, the flags follow the
// second unescaped slash; the source itself stays as given.
int32_t RegExpObject::scanSource(bool flagsGiven)
{
    const String* s = m_source;
    const int32_t length = s->length();
    // Starting at two slashes switches the search for flags off. For "/a/gi" without flags the
    // slashes are at 0 and 2, so 3 is returned and parseFlags reads "gi". With fewer than two
    // slashes the result stays -1.
    int32_t slashes = flagsGiven ? 2 : 0;
    int32_t flagsStart = -1;
    m_hasNamedGroups = false;
    for (int32_t i = 0; i < length; ++i) {
        const uint32_t c = s->charCodeAt(i);
        // A NUL character ends the scan, so group marks and slashes after it are not seen.
        if (c == 0)
            break;
        // This is a test on the text only: "[(?P<]" sets the flag as well. That does no harm to
        // the result, as the name table is then empty and no property is set.
        if (c == '(' && i + 3 < length && s->charCodeAt(i + 1) == '?' && s->charCodeAt(i + 2) == 'P'
            && s->charCodeAt(i + 3) == '<')
            m_hasNamedGroups = true;
        if (slashes < 2 && c == '/' && (i == 0 || s->charCodeAt(i - 1) != '\\') && ++slashes == 2)
            flagsStart = i + 1;
    }
    return flagsStart;
}

// g is the global mark; i, m, s and x add option bits; anything else is
// ignored.
void RegExpObject::parseFlags(String* flags, int32_t start)
{
    // A start equal to the length, as when the second slash ends the source, reads nothing.
    // Repeated letters change nothing.
    for (int32_t i = start; i < flags->length(); ++i) {
        switch (flags->charCodeAt(i)) {
        case 'g':
            m_global = true;
            break;
        case 'i':
            m_options |= kIgnoreCase;
            break;
        case 'm':
            m_options |= kMultiline;
            break;
        case 's':
            m_options |= kDotAll;
            break;
        case 'x':
            m_options |= kExtended;
            break;
        default:
            break;
        }
    }
}

// --- One attempt ----------------------------------------------------------------

Atom RegExpObject::groupAtom(
    String* subject, Utf8PositionCache& utf8, const RegExpMatchState& state, int32_t pair)
{
    // A group that took no part is undefined, while one that matched empty text is "". Pair 0 is
    // the whole match.
    if (!state.isSet(pair))
        return kUndefinedAtom;
    return textOf(core(), subject, utf8, int32_t(state.start(pair)), int32_t(state.end(pair)))->toAtom();
}

// The name table's entries are the group number (two bytes, high first)
// and the NUL-terminated name.
bool RegExpObject::namedGroupsUsable() const
{
    uint32_t count = 0;
    uint32_t entrySize = 0;
    const uint8_t* table = nullptr;
    CompiledRegExp* re = program();
    if (re->patternInfo(PCRE2_INFO_NAMECOUNT, &count) != 0
        || re->patternInfo(PCRE2_INFO_NAMEENTRYSIZE, &entrySize) != 0
        || re->patternInfo(PCRE2_INFO_NAMETABLE, &table) != 0)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = table + size_t(i) * entrySize;
        // The two bytes 0 and 49 give group 49, which is above 48, so the answer is false; 0 and
        // 48 pass.
        if ((uint32_t(entry[0]) << 8 | entry[1]) > kHighestNamedGroup)
            return false;
    }
    return true;
}

bool RegExpObject::setNamedGroups(
    ScriptObject* result, String* subject, Utf8PositionCache& utf8, const RegExpMatchState& state)
{
    uint32_t count = 0;
    uint32_t entrySize = 0;
    const uint8_t* table = nullptr;
    CompiledRegExp* re = program();
    // The return codes are not looked at because execAt has run namedGroupsUsable first, which
    // makes the same three queries.
    re->patternInfo(PCRE2_INFO_NAMECOUNT, &count);
    re->patternInfo(PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    re->patternInfo(PCRE2_INFO_NAMETABLE, &table);
    TvmCore* core = this->core();
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = table + size_t(i) * entrySize;
        const int32_t group = int32_t(uint32_t(entry[0]) << 8 | entry[1]);
        const char* name = reinterpret_cast<const char*>(entry + 2);
        // The name starts after the two number bytes and ends at its NUL, not at the entry size,
        // which is the same for all entries.
        String* key = core->internStringUTF8(entry + 2, int32_t(std::strlen(name)));
        // A group that took no part gives "" here, unlike its element.
        const Atom text
            = state.isSet(group) ? groupAtom(subject, utf8, state, group) : core->emptyString()->toAtom();
        result->setAtomProperty(key->toAtom(), text);
    }
    return true;
}

// The single attempt behind exec, match, search and split. Offsets in and out are bytes of the
// UTF-8 text, so callers convert to and from character indexes. start must lie on a character
// boundary, as PCRE2_NO_UTF_CHECK turns off the library's own check. The group positions stay in
// state for the caller. The replace methods run the program directly and so do without the named
// group test.
RegExpObject::Attempt RegExpObject::execAt(
    String* subject, Utf8PositionCache& utf8, int32_t start, RegExpMatchState& state, bool wantArray)
{
    Attempt attempt;
    const int32_t length = utf8.length();
    if (start < 0 || start > length)
        return attempt;
    const int32_t pairs
        = program()->exec(utf8.bytes(), size_t(length), size_t(start), PCRE2_NO_UTF_CHECK, state);
    if (pairs < 0 || (m_hasNamedGroups && !namedGroupsUsable()))
        return attempt;
    attempt.matched = true;
    attempt.offset = int32_t(state.start(0));
    attempt.length = int32_t(state.end(0) - state.start(0));
    // match, search and split need only the offsets, so they skip building an array per attempt.
    if (!wantArray)
        return attempt;

    TvmCore* core = this->core();
    ScriptObject* result = newEmptyArray(toplevel());
    attempt.result = result;
    // Script sees characters, not bytes: for "a" found in "éa" the byte offset is 2 and the index
    // property is 1.
    result->setAtomProperty(core->constant(ConstantString::index)->toAtom(),
        TvmCore::intToAtom(utf8.toCharIndex(attempt.offset)));
    result->setAtomProperty(core->constant(ConstantString::input)->toAtom(), subject->toAtom());
    for (int32_t i = 0; i < pairs; ++i)
        result->setUintProperty(uint32_t(i), groupAtom(subject, utf8, state, i));
    // Comes after the numbered elements, so names are added to an array that already holds every
    // group.
    if (m_hasNamedGroups)
        setNamedGroups(result, subject, utf8, state);
    return attempt;
}

// --- Script operations ------------------------------------------------------------

Atom RegExpObject::exec(String* subject)
{
    // A null subject is replaced by the core's constant String null before it is converted.
    if (!subject)
        subject = core()->constant(ConstantString::null);
    Utf8PositionCache utf8 = execText(subject);
    RegExpMatchState state;
    int32_t start = 0;
    if (m_global) {
        // An index equal to the length is allowed, since an empty match can still succeed at the
        // very end.
        if (m_lastIndex < 0 || m_lastIndex > subject->length()) {
            m_lastIndex = 0;
            return kNullObjectAtom;
        }
        start = utf8.toByteOffset(m_lastIndex);
    }
    const Attempt attempt = execAt(subject, utf8, start, state, true);
    // The position stored is the end of the match in characters. After an empty match it equals
    // the match's start, so it does not move on by itself.
    if (m_global)
        m_lastIndex = attempt.matched ? utf8.toCharIndex(attempt.offset + attempt.length) : 0;
    return attempt.matched ? attempt.result->toAtom() : kNullObjectAtom;
}

// A global match collects the matched texts until a match fails or ends
// where the previous one did (so an empty match ends the scan).
Atom RegExpObject::match(String* subject)
{
    if (!m_global)
        return exec(subject);
    // Uses a conversion of its own, so the bytes kept for exec are not replaced.
    Utf8PositionCache utf8(subject);
    RegExpMatchState state;
    ScriptObject* result = newEmptyArray(toplevel());
    const int32_t saved = m_lastIndex;
    // The scan starts at the beginning whatever lastIndex was. For "a" on "aba" the index goes 1,
    // then 3, and the result holds two elements. Without a match the result is an empty array, not
    // null as from exec.
    m_lastIndex = 0;
    for (uint32_t count = 0;;) {
        const int32_t last = m_lastIndex;
        const Attempt attempt = execAt(subject, utf8, utf8.toByteOffset(last), state, false);
        m_lastIndex = utf8.toCharIndex(attempt.offset + attempt.length);
        if (!attempt.matched || m_lastIndex == last)
            break;
        result->setUintProperty(count++, groupAtom(subject, utf8, state, 0));
    }
    // When the scan leaves lastIndex where it was before the call, it is moved one past the saved
    // value. The detour through uint32_t keeps the addition defined at the highest int32_t.
    if (m_lastIndex == saved)
        m_lastIndex = int32_t(uint32_t(saved) + 1);
    return result->toAtom();
}

// Looks from the start and neither reads nor changes m_lastIndex, even for a global expression.
// The answer is a character index.
int32_t RegExpObject::search(String* subject)
{
    Utf8PositionCache utf8(subject);
    RegExpMatchState state;
    const Attempt attempt = execAt(subject, utf8, 0, state, false);
    return attempt.matched ? utf8.toCharIndex(attempt.offset) : -1;
}

namespace {

// Appends the expansion of a replacement template for the current match.
void expandTemplate(std::string& out, const StringUtf8Copy& pattern, const char* subject, int32_t length,
    const RegExpMatchState& state)
{
    const auto* t = reinterpret_cast<const uint8_t*>(pattern.c_str());
    const int32_t n = pattern.length();
    const int32_t pairs = state.pairCount();
    const size_t matchStart = state.start(0);
    const size_t matchEnd = state.end(0);
    for (int32_t i = 0; i < n;) {
        // A "$" that is the last byte has nothing after it to select and is copied as text.
        // Working byte by byte is enough, because "$" and the digits never occur inside a longer
        // UTF-8 sequence.
        if (t[i] != '$' || i + 1 >= n) {
            out.push_back(char(t[i++]));
            continue;
        }
        const uint8_t next = t[i + 1];
        switch (next) {
        case '$':
            out.push_back('$');
            i += 2;
            continue;
        case '&':
            out.append(subject + matchStart, matchEnd - matchStart);
            i += 2;
            continue;
        case '`':
            out.append(subject, matchStart);
            i += 2;
            continue;
        case '\'':
            out.append(subject + matchEnd, size_t(length) - matchEnd);
            i += 2;
            continue;
        default:
            break;
        }
        if (!isDigit(next)) {
            out.push_back('$'); // the next character is read as ordinary text
            ++i;
            continue;
        }
        int32_t group = next - '0';
        // The second digit is taken only if such a group exists. pairs counts the whole match too,
        // so "$12" means group 12 when pairs is 13, but group 1 followed by "2" when pairs is 3.
        if (i + 2 < n && isDigit(t[i + 2]) && group * 10 + (t[i + 2] - '0') < pairs)
            group = group * 10 + (t[i + 2] - '0');
        if (group < 1 || group >= pairs) {
            out.push_back('$'); // the digits follow as ordinary text
            ++i;
            continue;
        }
        // A group that exists but took no part adds nothing, and its reference is still consumed.
        if (state.isSet(group))
            out.append(subject + state.start(group), state.end(group) - state.start(group));
        // Two characters for a one-digit group: "$01" is group 1, then "1".
        i += group > 9 ? 3 : 2;
    }
}

// Where the scan goes on after a match ending at end: past the character
// there after an empty match of a global expression (copying it), else at
// the match's end. Past the subject's end it is length + 1.
int32_t advanceAfter(
    std::string& out, const char* subject, int32_t length, int32_t start, int32_t end, bool global)
{
    // Only an empty global match needs a push forward; without it the next attempt would find the
    // same empty match again and the loop would not end.
    if (start != end || !global)
        return end;
    // One past the length ends the callers' loops and also keeps them from adding a tail.
    if (end >= length)
        return length + 1;
    // Steps over a whole character, so the next attempt starts on a boundary. For "éa" with an
    // empty match at 0 the two bytes of the first character are copied and 2 is returned; std::min
    // keeps the step inside the subject.
    const int32_t next = std::min(end + sequenceLength(uint8_t(subject[end])), length);
    out.append(subject + end, size_t(next - end));
    return next;
}

} // namespace

// Builds the result in bytes and decodes it once at the end. With g, source "b", subject "abc" and
// replacement "[$&]", it copies "a", adds "[b]", goes on at 2, finds nothing and adds the tail
// "c", giving "a[b]c". lastIndex plays no part.
Atom RegExpObject::replaceWithString(String* subject, String* replacement)
{
    Utf8PositionCache utf8(subject);
    const StringUtf8Copy pattern(replacement);
    const char* bytes = utf8.bytes();
    const int32_t length = utf8.length();
    RegExpMatchState state;
    std::string out;
    int32_t pos = 0;
    // Runs at pos equal to length as well, so an empty match at the end of the subject is replaced
    // too.
    while (pos <= length) {
        if (program()->exec(bytes, size_t(length), size_t(pos), PCRE2_NO_UTF_CHECK, state) < 0)
            break;
        const auto start = int32_t(state.start(0));
        const auto end = int32_t(state.end(0));
        out.append(bytes + pos, size_t(start - pos));
        expandTemplate(out, pattern, bytes, length, state);
        pos = advanceAfter(out, bytes, length, start, end, m_global);
        if (!m_global)
            break;
    }
    // Adds what follows the last match, or the whole subject when nothing matched, as pos is still
    // 0 then.
    if (pos < length)
        out.append(bytes + pos, size_t(length - pos));
    return core()->newStringUTF8(reinterpret_cast<const uint8_t*>(out.data()), int32_t(out.size()))->toAtom();
}

// The function gets the matched text, each group's text ("" for a group
// that took no part), the match's character index and the subject, with an
// undefined receiver. No match is tried at the very end of the subject.
Atom RegExpObject::replaceWithFunction(String* subject, ScriptObject* function)
{
    TvmCore* core = this->core();
    Utf8PositionCache utf8(subject);
    const char* bytes = utf8.bytes();
    const int32_t length = utf8.length();
    // Local to this call, so matches that the called function makes do not overwrite the groups
    // read here.
    RegExpMatchState state;
    std::string out;
    int32_t pos = 0;
    while (pos < length) {
        if (program()->exec(bytes, size_t(length), size_t(pos), PCRE2_NO_UTF_CHECK, state) < 0)
            break;
        const auto start = int32_t(state.start(0));
        const auto end = int32_t(state.end(0));
        out.append(bytes + pos, size_t(start - pos));

        const int32_t pairs = state.pairCount();
        // Counts the pairs plus the index and the subject, but not the receiver. With one group,
        // pairs is 2 and argc is 4: argv[1] is the match, argv[2] the group, argv[3] the index and
        // argv[4] the subject.
        const auto argc = uint32_t(pairs) + 2;
        Atom onStack[kStackArguments + 1];
        ScratchAtoms args(gc(), onStack, argc + 1); // [0] is the receiver
        Atom* argv = args.atoms();
        for (int32_t i = 0; i < pairs; ++i) {
            const Atom group = groupAtom(subject, utf8, state, i);
            argv[1 + i] = group == kUndefinedAtom ? core->emptyString()->toAtom() : group;
        }
        argv[1 + pairs] = TvmCore::intToAtom(utf8.toCharIndex(start));
        argv[2 + pairs] = subject->toAtom();
        const Atom replaced = function->call(int32_t(argc), argv);
        // Whatever the function returns is turned into text and added as it stands; "$" has no
        // special meaning here.
        const StringUtf8Copy text(core->atomToString(replaced));
        out.append(text.c_str(), size_t(text.length()));

        pos = advanceAfter(out, bytes, length, start, end, m_global);
        if (!m_global)
            break;
    }
    if (pos < length)
        out.append(bytes + pos, size_t(length - pos));
    return core->newStringUTF8(reinterpret_cast<const uint8_t*>(out.data()), int32_t(out.size()))->toAtom();
}

// The pieces between matches, each followed by the match's captures, at
// most limit elements. An empty match ends the split unless the source is
// empty, which splits into single characters.
Atom RegExpObject::split(String* subject, uint32_t limit)
{
    TvmCore* core = this->core();
    Utf8PositionCache utf8(subject);
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.bytes());
    const int32_t length = utf8.length();
    RegExpMatchState state;
    ScriptObject* out = newEmptyArray(toplevel());
    uint32_t count = 0;
    int32_t start = 0;
    int32_t pos = 0;
    // Each attempt starts where the last match ended, whether or not the expression is global, and
    // lastIndex is not used. For "a,b" and the source "," the match ends at 2, the piece "a" is
    // stored and the tail "b" follows after the loop.
    Attempt m = execAt(subject, utf8, 0, state, false);
    while (m.matched) {
        int32_t offset = m.offset;
        if (m.length == 0) {
            // For an empty source the piece is the one character at start. With "ab" this gives
            // "a" and "b"; at the end the NUL counts as one byte, which makes the offset 3 and
            // stops the loop below.
            offset = start + sequenceLength(bytes[start]);
            if (!m_source->isEmpty()) {
                // The unsplit rest from start on becomes the last element.
                pos = start;
                break;
            }
        }
        const int32_t end = offset + m.length;
        if (end > length) {
            pos = end;
            break;
        }
        out->setUintProperty(count++, textOf(core, subject, utf8, start, offset)->toAtom());
        if (count >= limit)
            return out->toAtom();
        // Captures count towards the limit like pieces, so it is tested after each one. The source
        // "(,)" on "a,b" gives "a", ",", "b".
        for (int32_t i = 1; i < state.pairCount(); ++i) {
            out->setUintProperty(count++, groupAtom(subject, utf8, state, i));
            if (count >= limit)
                return out->toAtom();
        }
        start = pos = end;
        m = execAt(subject, utf8, start, state, false);
    }
    // A match that ends at the subject's end leaves pos equal to length, which adds a final "":
    // "a," splits into "a" and "". Only an empty source that ran off the end has pos beyond length
    // and adds nothing.
    if (count < limit && pos <= length)
        out->setUintProperty(count, textOf(core, subject, utf8, pos, length)->toAtom());
    return out->toAtom();
}

// Calling a RegExp as a function is exec on the first argument, which is argv[1] after the
// receiver. With no argument the subject is the empty String.
Atom RegExpObject::call(int32_t argc, Atom* argv)
{
    String* subject = argc > 0 ? core()->atomToString(argv[1]) : core()->emptyString();
    return exec(subject);
}

} // namespace tvmplus
