// legacy/objects/StringNative.cpp: the legacy String class (251): the
// constructor, its thirteen methods and fromCharCode. Several answers follow
// the QMV version of the running content.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "runtime/gc/FatalErrors.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace legacystring {

// Runs the String calls selected by method id. Object arguments are first replaced by primitives,
// then the constructor and fromCharCode branch off, because neither works on an existing text. The
// other methods share one step that finds the text of the this value, falling back to the empty
// string, and then compute their answer from its length and units. The numbers are the ids that
// calls arrive with, and their order matters: the dispatcher turns away ids above kSubstr by
// comparison. The QMV version changes the results of split, charCodeAt and fromCharCode.
enum Method : uint64_t {
    kConstructor = 0,
    kToString = 1,
    kValueOf = 2,
    kToUpperCase = 3,
    kToLowerCase = 4,
    kCharAt = 5,
    kCharCodeAt = 6,
    kConcat = 7,
    kIndexOf = 8,
    kLastIndexOf = 9,
    kSlice = 10,
    kSubstring = 11,
    kSplit = 12,
    kSubstr = 13,
    kFromCharCode = 14,
};

constexpr uint32_t kLengthAttributes = 3; // not enumerated, cannot be deleted

// Objects among the arguments become their string or number values first.
void coerceArguments(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    // The result is written back into the argument slot, so later reads in the method see a
    // primitive. The index test lets a case name an optional argument that may not have been
    // passed, and values that are not objects are left alone.
    auto toString = [&](int32_t i) {
        if (i < call.argumentCount && call.arguments[i].isObject())
            player->coerceObjectToStringInPlace(call.arguments[i]);
    };
    auto toNumber = [&](int32_t i) {
        if (i < call.argumentCount && call.arguments[i].isObject())
            player->coerceObjectToNumberInPlace(call.arguments[i]);
    };
    switch (call.methodId) {
    case kConstructor:
        toString(0);
        break;
    case kCharAt:
    case kCharCodeAt:
        toNumber(0);
        break;
    case kConcat:
        for (int32_t i = 0; i < call.argumentCount; ++i)
            toString(i);
        break;
    case kIndexOf:
    case kLastIndexOf:
    case kSplit:
        // The text is converted before the position or limit. Converting an object can run script,
        // so the order can be observed.
        toString(0);
        if (call.methodId == kSplit ? call.argumentCount > 0 : true)
            toNumber(1);
        break;
    case kSlice:
    case kSubstring:
    case kSubstr:
        toNumber(0);
        toNumber(1);
        break;
    case kFromCharCode:
        for (int32_t i = 0; i < call.argumentCount; ++i)
            toNumber(i);
        break;
    default:
        break;
    }
}

// Negative positions count back from the end and stop at 0: with length 5, -3 and -1 become 2 and
// 4. An end before the start is raised to it, so 4 and 2 give the empty range 4 to 4 and are not
// swapped. On return 0 <= start <= end <= length holds.
void sliceRange(int32_t& start, int32_t& end, int32_t length)
{
    start = start < 0 ? int32_t(std::max<int64_t>(int64_t(length) + start, 0)) : std::min(start, length);
    end = end < 0 ? int32_t(std::max<int64_t>(int64_t(length) + end, 0)) : std::min(end, length);
    end = std::max(end, start);
}

// Negative positions become 0 here, and reversed ends are exchanged: with length 5, 4 and 1 become
// 1 and 4. A start at or past the length empties the range before the exchange is considered.
void substringRange(int32_t& start, int32_t& end, int32_t length)
{
    end = std::clamp(end, 0, length);
    start = std::max(start, 0);
    if (start >= length)
        start = end = 0;
    if (end < start)
        std::swap(start, end);
}

// An argument passed explicitly as undefined counts as left out, so the method's default applies
// to it.
bool given(const LegacyNativeCall& call, int32_t index)
{
    return index < call.argumentCount && !call.arguments[index].isUndefined();
}

void construct(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    StringRep16* value
        = call.argumentCount >= 1 ? player->valueToString16(call.arguments[0]) : player->emptyString16();
    LegacyScriptObject* reported = nullptr;
    // A constructor call fills in the this object and leaves the result alone, while a plain call
    // returns the string value and creates no wrapper.
    if (call.constructor) {
        if (!call.thisValue.isObject() || !call.thisValue.objectValue())
            return;
        LegacyScriptObject* self = call.thisValue.objectValue();
        // For an object that records changes the writes are skipped, yet it is still reported to
        // the debugger below.
        if (!self->recordsChanges()) {
            // Objects already bound to another kind are left untouched. stringNative casts the
            // native data of a kKindString object to a string, so the kind and the data have to be
            // set together.
            if (!self->isUnboundPlainObject() && self->kind() != kKindString)
                return;
            self->setNativeDataTraced(value);
            // The player's conversions read a wrapper's text as its second
            // value; the native data keeps that string alive.
            self->setPrimitiveValue(ScriptAtom::string(value));
            self->setKind(kKindString);
            // The length is stored once, as an ordinary member, and is not computed when read. A
            // null value counts as length 0.
            self->setMember(
                player->names().length, ScriptAtom::integer(value ? value->length() : 0), kLengthAttributes);
        }
        reported = self;
    } else {
        call.result.setStringRep(value);
        reported = call.thisValue.isObject() ? call.thisValue.objectValue() : nullptr;
    }
    if (reported)
        player->debugger().reportGetterValues(reported);
}

void split(LegacyNativeCall& call, StringRep16* string)
{
    CorePlayer* player = call.player;
    // The array is put in the result first, so each early return below still answers with an
    // array, empty if nothing was pushed.
    call.result.setNewArray(player);
    if (!call.result.isObject())
        return;
    LegacyScriptObject* array = call.result.objectValue();
    const int32_t length = string->length();
    // The older behaviour needs a calling clip as well as a version below 6; a call without a clip
    // follows the newer rules.
    const bool oldRules = call.clip && player->currentQMVVersion() < 6;
    const bool hasSeparator = given(call, 0);
    StringRep16* separator = hasSeparator ? player->valueToString16(call.arguments[0]) : nullptr;
    const int32_t separatorLength = separator ? separator->length() : 0;
    bool limited = false;
    int32_t limit = 0;
    if (given(call, 1)) {
        limited = true;
        limit = player->valueToInteger(call.arguments[1]);
    }
    if (limited && limit <= 0)
        return;
    auto push = [&](int32_t from, int32_t to) {
        ScriptAtom piece;
        piece.setStringRep(StringRep16::substring(player, string, from, to));
        array->push(piece, 0);
    };
    // The short cases differ by rule set. Under the old rules an empty separator returns the whole
    // text as one piece, and a missing one goes on to the comma below. Under the newer rules a
    // missing separator returns the whole text, and an empty text gives one empty piece, or none
    // if the separator is empty too.
    if (oldRules) {
        if (hasSeparator && separatorLength == 0) {
            push(0, length);
            return;
        }
    } else if (length == 0) {
        if (!(hasSeparator && separatorLength == 0))
            push(0, 0);
        return;
    } else if (!hasSeparator) {
        push(0, length);
        return;
    }
    if (!separator) {
        ScriptAtom comma;
        comma.setString(player, ",", 6);
        separator = comma.stringValue();
    }
    const int32_t p = separator->length();
    const char16_t* units = string->getChars();
    const char16_t* separatorUnits = separator->getChars();
    int32_t start = 0;
    // j goes up to and including length, because that last step pushes the piece after the final
    // separator. For "a,b" split at ",", j = 1 pushes 0 to 1, and j = 3 pushes 2 to 3 and ends the
    // loop.
    for (int32_t j = 0; j <= length;) {
        // Tested before each step, so the array never grows past the limit and the remaining text
        // is dropped, not joined to the last piece.
        if (limited && array->getLength() >= limit)
            return;
        if (p == 0) {
            if (j < length)
                push(j, j + 1);
            ++j;
        } else if (!oldRules) {
            // The end test comes first so that the tail is pushed whether or not it matches, and
            // the compared range is cut at the end of the string. After a match j jumps over the
            // whole separator, so matches cannot overlap.
            if (j == length || StringRep16::regionEquals(string, j, std::min(length, j + p), separator)) {
                push(start, j);
                j += p;
                start = j;
            } else {
                ++j;
            }
        } else {
            if (j == length || units[j] == separatorUnits[0]) {
                // Under the old rules only a separator of one unit divides the text. With "--" the
                // start never moves, so "a--b" comes back as a single piece.
                if (j == length || p == 1) {
                    push(start, j);
                    start = j + 1;
                }
            }
            ++j;
        }
    }
}

void fromCharCode(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    const int version = player->currentQMVVersion();
    // Each code is counted as two bytes plus one for the whole text, and that total must fit a
    // signed 32-bit size. The product is formed in 64 bits, so the test itself cannot overflow.
    if (uint64_t(call.argumentCount) * 2 + 1 > uint64_t(std::numeric_limits<int32_t>::max()))
        VHgc::abortTooLargeAllocation();
    std::vector<char16_t> units;
    units.reserve(size_t(call.argumentCount));
    // Codes keep only their low 16 bits: 65601 is 65536 + 65 and gives "A".
    for (int32_t i = 0; i < call.argumentCount; ++i)
        units.push_back(char16_t(uint16_t(player->valueToInteger(call.arguments[i]))));
    if (version >= 6) {
        call.result.setStringRep(
            StringRep16::fromUtf16N(player, units.data(), int32_t(units.size()), version));
        return;
    }
    std::string bytes;
    for (char16_t unit : units) {
        // Codes from 256 up are written as two bytes, high byte first, so 0x8341 becomes 0x83 and
        // 0x41. A low byte of zero also ends the text: 256 writes 0x01 and then the zero that cuts
        // it.
        if (unit < 256) {
            bytes.push_back(char(unit));
        } else {
            bytes.push_back(char(unit >> 8));
            bytes.push_back(char(unit & 0xFF));
        }
    }
    // The byte text ends at its first zero byte.
    call.result.setStringRep(StringRep16::fromCString(player, bytes.c_str(), version));
}

} // namespace legacystring

void stringNative(LegacyNativeCall& call)
{
    using namespace legacystring;
    CorePlayer* player = call.player;
    // Has to run before the dispatch, since the methods below read their arguments on the
    // assumption that objects have already been turned into primitives.
    coerceArguments(call);
    if (call.methodId == kConstructor) {
        construct(call);
        return;
    }
    if (call.methodId == kFromCharCode) {
        fromCharCode(call);
        return;
    }
    if (call.methodId > kSubstr)
        return;
    // valueOf answers only for real String objects and otherwise leaves the result unset. toString
    // has no such condition and converts whatever the this value is.
    if (call.methodId == kValueOf
        && !(call.thisValue.isObject() && call.thisValue.objectValue()
            && call.thisValue.objectValue()->kind() == kKindString))
        return;
    // A String object's own text; converting it would ask its toString,
    // which is this very native.
    StringRep16* string = nullptr;
    if (call.thisValue.isObject() && call.thisValue.objectValue()
        && call.thisValue.objectValue()->kind() == kKindString)
        string = static_cast<StringRep16*>(call.thisValue.objectValue()->nativeData());
    // Reached for primitives, for other objects and for a String object without native data. After
    // the next fallback the methods can rely on a string being there.
    if (!string)
        string = player->valueToString16(call.thisValue);
    if (!string)
        string = player->emptyString16();
    const int32_t length = string->length();
    const int version = player->currentQMVVersion();
    switch (call.methodId) {
    case kToString:
    case kValueOf:
        call.result.setStringRep(string);
        return;
    case kToUpperCase:
        call.result.setStringRep(string->toUpperCaseCopy());
        return;
    case kToLowerCase:
        call.result.setStringRep(string->toLowerCaseCopy());
        return;
    case kCharAt:
    case kCharCodeAt: {
        // A missing index means the first character. An index outside the text gives charAt an
        // empty string, while charCodeAt usually gives NaN.
        const int32_t index = call.argumentCount >= 1 ? player->valueToInteger(call.arguments[0]) : 0;
        if (call.methodId == kCharAt) {
            const bool inside = index >= 0 && index < length;
            call.result.setStringRep(
                inside ? StringRep16::substring(player, string, index, index + 1) : player->emptyString16());
            return;
        }
        double code;
        // The second branch is taken only for an empty text with an index of 0 or more, where
        // content below version 6 gets 0 instead of NaN. A negative index gives NaN in every
        // version.
        if (index < 0 || length > 0)
            code = index >= 0 && index < length ? double(string->getChars()[index])
                                                : std::numeric_limits<double>::quiet_NaN();
        else
            code = version >= 6 ? std::numeric_limits<double>::quiet_NaN() : 0;
        call.result.setNumber(player, code);
        return;
    }
    case kConcat: {
        StringRep16* joined = string;
        for (int32_t i = 0; i < call.argumentCount; ++i)
            StringRep16::append(player, joined, player->valueToString16(call.arguments[i]));
        call.result.setStringRep(joined);
        return;
    }
    case kIndexOf:
    case kLastIndexOf: {
        if (call.argumentCount == 0)
            return;
        StringRep16* text = player->valueToString16(call.arguments[0]);
        const int32_t n = text ? text->length() : 0;
        // The last position where the searched text still fits. If it is longer than the string
        // this is negative, neither loop runs and the answer is -1.
        const int32_t last = length - n;
        int32_t found = -1;
        if (call.methodId == kIndexOf) {
            const int32_t from = given(call, 1) ? player->valueToInteger(call.arguments[1]) : 0;
            for (int32_t j = std::max(from, 0); j <= last; ++j)
                if (StringRep16::regionEquals(string, j, j + n, text)) {
                    found = j;
                    break;
                }
        } else {
            const int32_t from = given(call, 1) ? player->valueToInteger(call.arguments[1]) : last;
            // The search starts at the given position and walks back, so a match may begin at that
            // position but not after it. In "banana", looking for "an" from 2 tries 2, then finds
            // 1; without a position it starts at 4 and finds 3.
            for (int32_t j = std::min(last, from); j >= 0; --j)
                if (StringRep16::regionEquals(string, j, j + n, text)) {
                    found = j;
                    break;
                }
        }
        call.result = ScriptAtom::integer(found);
        return;
    }
    case kSlice:
    case kSubstring:
    case kSubstr: {
        if (call.argumentCount == 0)
            return;
        int32_t start = player->valueToInteger(call.arguments[0]);
        int32_t end = length;
        if (call.methodId == kSubstr) {
            // The start is resolved before the count is added, because the count runs from the
            // real position. On a text of length 5, substr(-3, 2) starts at 2 and ends at 4.
            if (start < 0)
                start = int32_t(std::max<int64_t>(int64_t(length) + start, 0));
            const int32_t count = given(call, 1) ? player->valueToInteger(call.arguments[1]) : length;
            // The sum is formed in 64 bits since a script may pass a huge count: 1 plus 2147483647
            // would overflow 32 bits, but here it is held at the maximum and then cut to the
            // length.
            end = int32_t(std::clamp<int64_t>(int64_t(start) + count, std::numeric_limits<int32_t>::min(),
                std::numeric_limits<int32_t>::max()));
            sliceRange(start, end, length);
        } else {
            if (given(call, 1))
                end = player->valueToInteger(call.arguments[1]);
            if (call.methodId == kSubstring)
                substringRange(start, end, length);
            else
                sliceRange(start, end, length);
        }
        // An empty range uses the player's shared empty string, so substring is called only for at
        // least one unit.
        call.result.setStringRep(start >= length || start == end
                ? player->emptyString16()
                : StringRep16::substring(player, string, start, end));
        return;
    }
    case kSplit:
        split(call, string);
        return;
    default:
        return;
    }
}
