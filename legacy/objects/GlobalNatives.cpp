// legacy/objects/GlobalNatives.cpp: the legacy global functions (100),
// Math (200), the byte-wise case conversions (102), the conversion functions
// and radix text (3), the member-attribute setter (1), the native installer
// (4) and the privileged player operations (1066, 2401, 2198).
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyValueServices.h"
#include "legacy/objects/LegacyXMLNode.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/NumberText.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/net/URLDecoding.h"
#include "player/core/platform/SignedLibraryCache.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/SystemAlloc.h"
#include "tools/debug/PlayerDebugger.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace legacyglobals {

// Implements the global script functions, Math, letter case, value conversion, member attributes
// and a few restricted player operations. Each entry function picks its operation by methodId,
// converts arguments through the player and writes call.result; a wrong id or too few arguments
// usually leaves the result untouched, while mathNative answers NaN for an unknown id. The helpers
// before them work on C text or std::string, and Bytes holds converted text for the length of a
// call. The restricted operations at the end look at a security context before acting.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The warning of a privileged operation called without privilege.
constexpr int kPrivilegedWarningCategory = 3;
constexpr int kPrivilegedWarningMessage = 101;

// A value's bytes (UTF-8 from version 6), released with the system free.
struct Bytes {
    Bytes(CorePlayer* player, ScriptAtom value)
        : text(player->valueToNewCString(value))
    {
    }
    ~Bytes() { VHgc::systemFree(text); }
    // A copy would release the same text a second time, so copying is ruled out.
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    const char* get() const { return text ? text : ""; }
    char* text;
};

void setText(LegacyNativeCall& call, const std::string& text)
{
    call.result.setString(call.player, text.c_str(), call.player->currentQMVVersion());
}

// The leading decimal number after white space and one sign; NaN without a
// digit.
double parseFloatText(const char* text)
{
    const char* p = skipSpaces(text);
    bool negative = false;
    p = parseSign(p, &negative);
    const char* start = p;
    std::string number;
    // One digit on either side of the point is enough: "5." and ".5" are numbers, while "." alone
    // is NaN.
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
        number.push_back(*p++);
        digits = true;
    }
    if (*p == '.') {
        number.push_back(*p++);
        while (*p >= '0' && *p <= '9') {
            number.push_back(*p++);
            digits = true;
        }
    }
    if (!digits)
        return kNaN;
    // The exponent is taken only when a digit follows it, so "2e+" reads as 2 and "1.5e3x" as
    // 1500.
    if ((*p == 'e' || *p == 'E') && p > start) {
        const char* q = p + 1;
        std::string exponent = "e";
        if (*q == '+' || *q == '-')
            exponent.push_back(*q++);
        if (*q >= '0' && *q <= '9') {
            while (*q >= '0' && *q <= '9')
                exponent.push_back(*q++);
            number += exponent;
        }
    }
    // strtod receives only the characters collected above, so it cannot apply its own hexadecimal
    // or infinity forms: "0x10" reads as 0.
    const double value = std::strtod(number.c_str(), nullptr);
    return negative ? -value : value;
}

// Without a radix the text chooses its own: "0x1F" is read in base 16 and gives 31, text that
// isOctalText accepts is read in base 8, and the rest in base 10.
double parseIntText(const char* text, bool haveRadix, int radix)
{
    const bool hex = hasHexPrefix(text);
    if (!haveRadix) {
        // The prefix is read from the third character of the whole text,
        // so a signed hexadecimal text has no digits.
        if (hex)
            return parseIntegerInRadix(text + 2, 16);
        if (isOctalText(text))
            return parseIntegerInRadix(text, 8);
        return parseIntegerInRadix(text, 10);
    }
    // With a radix given, the octal rule is off, but a hexadecimal prefix is still skipped,
    // whatever the radix is.
    return parseIntegerInRadix(hex ? text + 2 : text, radix);
}

// Works byte by byte: "a b" becomes "a%20b", and a two-byte UTF-8 letter becomes two escapes.
std::string escapeBytes(const char* text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a negative char is outside what isalnum accepts, and would also
    // index kHex wrongly.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        // The second test keeps bytes from 0x80 up escaped even in a locale that counts them as
        // letters.
        if (std::isalnum(*p) && *p < 0x80) {
            out.push_back(char(*p));
        } else {
            out.push_back('%');
            out.push_back(kHex[*p >> 4]);
            out.push_back(kHex[*p & 15]);
        }
    }
    return out;
}

// 31 bits of the player's generator; one per thread, as players are.
uint32_t nextRandom31()
{
    // Seeded once per thread, on first use. The generator gives 1 to 2147483646, so the mask
    // removes nothing, and Math's random number stays strictly between 0 and 1.
    thread_local std::minstd_rand generator { std::random_device {}() };
    return uint32_t(generator()) & 0x7FFFFFFFu;
}

// Removes one leading version number from name and returns its attribute bits: "7foo" becomes
// "foo" with 0x400. A name without such a prefix is kept whole and gives 0.
uint32_t versionBitsOfPrefix(std::string& name)
{
    struct Prefix {
        const char* text;
        uint32_t bits;
    };
    static constexpr Prefix kPrefixes[]
        = { { "10", 0x4000 }, { "6", 0x80 }, { "7", 0x400 }, { "8", 0x1000 }, { "9", 0x2000 } };
    for (const Prefix& prefix : kPrefixes)
        if (name.rfind(prefix.text, 0) == 0) {
            name.erase(0, std::strlen(prefix.text));
            return prefix.bits;
        }
    // Must follow the table, where "10" has already been tried: "10bar" gives 0x4000, while "1bar"
    // only loses its digit and gives 0.
    if (!name.empty() && name[0] == '1') {
        name.erase(0, 1);
        return 0;
    }
    return 0;
}

std::vector<std::string> splitAtCommas(const char* text)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = text;; ++p) {
        // The end of the text closes a part just as a comma does. Empty parts are kept: "a,,b"
        // gives three, and an empty text gives one empty part. Spaces are not trimmed.
        if (*p == ',' || !*p) {
            parts.push_back(part);
            part.clear();
            if (!*p)
                break;
        } else {
            part.push_back(*p);
        }
    }
    return parts;
}

bool trustedContext(CorePlayer* player)
{
    SecurityContext* context = player->currentSecurityContext();
    // Without a current context the answer is no.
    return context && context->isTrusted();
}

} // namespace legacyglobals

using namespace legacyglobals;

void globalFunctionNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (call.argumentCount == 0)
        return;
    // The conversion is done in place and before the text is taken, so the byte text and the
    // 16-bit string of case 5 come from the same converted value.
    player->coerceObjectToStringInPlace(call.arguments[0]);
    if (call.methodId == 2 && call.argumentCount >= 2)
        player->coerceObjectToNumberInPlace(call.arguments[1]);
    const int version = player->currentQMVVersion();
    Bytes text(player, call.arguments[0]);
    switch (call.methodId) {
    case 0: {
        // With the code page in use, the bytes escaped are the host's.
        char* platform = version >= 6 && player->useCodePage() ? toPlatformEncodingCopy(text.get()) : nullptr;
        setText(call, escapeBytes(platform ? platform : text.get()));
        VHgc::systemFree(platform);
        return;
    }
    case 1: {
        VexaString decoded;
        URLDecodeOptions options;
        options.version = version;
        options.raw = version >= 6 && player->useCodePage();
        decodeURLText(text.get(), decoded, options);
        // The decoded bytes are then text of the host's code page.
        char* converted = options.raw ? fromPlatformEncodingCopy(decoded.c_str()) : nullptr;
        call.result.setString(player, converted ? converted : decoded.c_str(), version);
        VHgc::systemFree(converted);
        return;
    }
    case 2: {
        // The argument count decides, not the value: passing radix 10 is different from passing
        // none, because it turns off the octal reading of "017".
        const bool haveRadix = call.argumentCount >= 2;
        const int radix = haveRadix ? player->valueToInteger(call.arguments[1]) : 10;
        call.result.setNumber(player, parseIntText(text.get(), haveRadix, radix));
        return;
    }
    case 3:
        call.result.setNumber(player, parseFloatText(text.get()));
        return;
    case 4:
        if (player->debugger().isSessionActive())
            player->debugger().sendTrace(text.get());
        return;
    case 5: {
        StringRep16* escaped = player->valueToString16(call.arguments[0]);
        escapeText(player, escaped);
        call.result.setStringRep(escaped);
        return;
    }
    default:
        return;
    }
}

void mathNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    // Both operands are converted before the switch, so a second argument is converted even for
    // functions that use only one. Missing operands are NaN, which makes most results NaN.
    const double x = call.argumentCount >= 1 ? player->toNumber(call.arguments[0], false) : kNaN;
    const double y = call.argumentCount >= 2 ? player->toNumber(call.arguments[1], false) : kNaN;
    double result;
    switch (call.methodId) {
    case 0:
        result = std::fabs(x);
        break;
    case 1:
    case 2:
        // Without arguments, the smaller-of function starts from infinity and the larger-of
        // function from minus infinity. With a single argument y is NaN, and so is the result;
        // arguments after the second are ignored.
        if (call.argumentCount == 0)
            result = call.methodId == 1 ? std::numeric_limits<double>::infinity()
                                        : -std::numeric_limits<double>::infinity();
        else if (std::isnan(x) || std::isnan(y))
            result = kNaN;
        else
            result = call.methodId == 1 ? (x < y ? x : y) : (x > y ? x : y);
        break;
    case 3:
        result = std::sin(x);
        break;
    case 4:
        result = std::cos(x);
        break;
    case 5:
        // The first script argument is the vertical coordinate: (1, 0) gives half of pi.
        result = std::atan2(x, y);
        break;
    case 6:
        result = std::tan(x);
        break;
    case 7:
        result = std::exp(x);
        break;
    case 8:
        result = std::log(x);
        break;
    case 9:
        result = std::sqrt(x);
        break;
    case 10:
        // Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2.
        result = std::floor(x + 0.5);
        break;
    case 11:
        result = double(nextRandom31()) * std::ldexp(1.0, -31);
        break;
    case 12:
        result = std::floor(x);
        break;
    case 13:
        result = std::ceil(x);
        break;
    case 14:
        result = std::atan(x);
        break;
    case 15:
        result = std::asin(x);
        break;
    case 16:
        result = std::acos(x);
        break;
    case 17:
        result = std::pow(x, y);
        break;
    case 18:
        // The two tests answer with a boolean and must return here, past the shared setNumber.
        // With no argument they see NaN, so this one gives true and the next false.
        call.result.setBoolean(std::isnan(x));
        return;
    case 19:
        call.result.setBoolean(std::isfinite(x));
        return;
    default:
        result = kNaN;
        break;
    }
    call.result.setNumber(player, result);
}

// Changes ASCII letters only, in a copy of the text whose length stays the same. Id 0 gives upper
// case, any other id lower case.
void stringCaseNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    const int version = player->currentQMVVersion();
    Bytes text(player, call.thisValue);
    std::string bytes = text.get();
    const bool upper = call.methodId == 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char& c = reinterpret_cast<unsigned char&>(bytes[i]);
        // Multi-byte characters are stepped over whole. Before version 6 this matters most, since
        // the second byte of a double-byte character can have the value of an ASCII letter and
        // would otherwise be changed.
        if (c >= 0x80) {
            if (version >= 6) {
                // The rest of a UTF-8 sequence stays as it is.
                while (i + 1 < bytes.size() && (static_cast<unsigned char>(bytes[i + 1]) & 0xC0) == 0x80)
                    ++i;
            } else {
                ++i; // the second byte of a double-byte character
            }
            continue;
        }
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 32);
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + 32);
    }
    setText(call, bytes);
}

// Ids 0 to 3 convert exactly one argument to a string, number, boolean or object; id 4 writes the
// number in thisValue as text.
void conversionNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (call.methodId <= 3) {
        if (call.argumentCount != 1)
            return;
        ScriptAtom& value = call.arguments[0];
        switch (call.methodId) {
        case 0:
            player->coerceObjectToStringInPlace(value);
            call.result.setStringRep(player->valueToString16(value));
            return;
        case 1:
            call.result.setNumber(player, player->convertToNumber(value, false));
            return;
        case 2:
            call.result.setBoolean(player->valueToBoolean(value));
            return;
        default:
            call.result = player->valueToObject(value);
            return;
        }
    }
    if (call.methodId != 4)
        return;
    const double x = player->toNumber(call.thisValue, false);
    if (call.argumentCount >= 1) {
        const int base = player->valueToInteger(call.arguments[0]);
        // Base 10, and any base outside 2 to 36, falls through to the ordinary number text, which
        // is not cut to a whole number.
        if (base != 10 && base >= 2 && base <= 36) {
            // Other bases show whole numbers only: 10.7 in base 2 gives "1010", and NaN or
            // infinity is written as 0.
            const int32_t whole = std::isfinite(x) ? int32_t(int64_t(std::trunc(x))) : 0;
            char* text = integerToNewCString(whole, base);
            setText(call, text ? text : "");
            VHgc::systemFree(text);
            return;
        }
    }
    char* text = numberToNewCString(x);
    setText(call, text ? text : "");
    VHgc::systemFree(text);
}

// The arguments are the object, the member names or null for its iterated members, the attribute
// bits to set and, optionally, the bits to clear. Both masks keep their low 16 bits.
void memberFlagsNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (call.argumentCount < 3)
        return;
    player->toLegacyObjectInPlace(call.arguments[0]);
    if (!call.arguments[0].isObject() || !call.arguments[0].objectValue())
        return;
    LegacyScriptObject* object = call.arguments[0].objectValue();
    const uint32_t setMask = uint32_t(player->valueToInteger(call.arguments[2])) & 0xFFFF;
    uint32_t clearMask = 0;
    // Bits can be cleared only on a plain object; for other kinds the fourth argument is ignored
    // and attributes can only be added.
    if (call.argumentCount >= 4 && object->kind() == kKindPlainObject)
        clearMask = uint32_t(player->valueToInteger(call.arguments[3])) & 0xFFFF;
    if (!setMask && !clearMask) {
        object->setLength(0, true);
        return;
    }
    auto apply = [&](LegacyMemberRecord* record) {
        // Clearing comes first, so a bit in both masks ends up set: attributes 6 with clear mask 7
        // and set mask 1 become 1.
        record->clearAttributes(clearMask);
        record->addAttributes(player->gc(), object->memberArray(), setMask);
    };
    if (call.arguments[1].typeCode() == kAtomTypeNull) {
        LegacyScriptObject::Iterator iterator;
        LegacyScriptObject::beginIteration(iterator, object, false);
        while (LegacyMemberRecord* record = LegacyScriptObject::nextProperty(iterator))
            apply(record);
        return;
    }
    Bytes names(player, call.arguments[1]);
    const bool caseSensitive = player->isCaseSensitive();
    // A name the object does not have is skipped, and the rest of the list is still handled.
    for (const std::string& name : splitAtCommas(names.get()))
        if (LegacyMemberRecord* record = caseSensitive ? object->findMemberByName(name.c_str())
                                                       : object->findMemberByNameInsensitive(name.c_str()))
            apply(record);
}

// Installs native functions (id 0) or getter and setter pairs (id 1) on an object, one for each
// name in a comma-separated list. Method numbers count up from the fourth argument, or 0: "a,b"
// from 5 gives functions 5 and 6, or pairs 5 and 6, then 7 and 8.
void nativeListNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (call.argumentCount < 3 || call.methodId > 1)
        return;
    player->toLegacyObjectInPlace(call.arguments[0]);
    const ScriptAtom target = call.arguments[0];
    const uint32_t classNumber = uint32_t(player->valueToInteger(call.arguments[1]));
    Bytes names(player, call.arguments[2]);
    uint32_t method = call.argumentCount >= 4 ? uint32_t(player->valueToInteger(call.arguments[3])) : 0;
    for (std::string name : splitAtCommas(names.get())) {
        // The object may have gone with the code a previous name ran.
        if (!target.isObject() || !target.objectValue())
            return;
        LegacyScriptObject* object = target.objectValue();
        // Must run before name is used, since it strips the version prefix that is not part of the
        // member's name.
        const uint32_t bits = versionBitsOfPrefix(name);
        if (call.methodId == 0) {
            ScriptAtom function = ScriptAtom::undefined();
            player->makeNativeFunction(classNumber, method, false, &function);
            object->setMemberByName(name.c_str(), function, bits);
            method += 1;
        } else {
            ScriptAtom getter = ScriptAtom::undefined();
            ScriptAtom setter = ScriptAtom::undefined();
            player->makeNativeFunction(classNumber, method, false, &getter);
            player->makeNativeFunction(classNumber, method + 1, false, &setter);
            object->addProperty(player->internString(name.c_str()), getter, setter, bits);
            method += 2;
        }
    }
}

// Accepts one argument under id 0. The outcome depends on the calling clip's root context, or on
// the current context when no clip made the call; without privilege, a warning goes to the
// debugger and the log.
void privilegedCommandNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (call.methodId != 0 || call.argumentCount != 1)
        return;
    player->coerceObjectToStringInPlace(call.arguments[0]);
    ScriptThread* timeline = call.clip;
    SecurityContext* context
        = timeline ? player->clipRootSecurityContext(timeline) : player->currentSecurityContext();
    if (player->isPrivilegedContext(context))
        return; // the platform's text routine uses nothing of the text
    // The security warning: its localized text to the debugger, and the
    // line of an error to the log.
    player->debugger().sendLocalizedTrace(kPrivilegedWarningMessage);
    player->logPolicyFileMessage(kPrivilegedWarningCategory, kPrivilegedWarningMessage, false);
}

// Id 207 reports the cache's size, or 0 when there is no cache; id 206 makes the cache enforce its
// limit and sets no result.
void libraryCacheNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (!trustedContext(player))
        return;
    SignedLibraryCache* cache = player->signedLibraryCache();
    if (call.methodId == 207)
        call.result.setNumber(player, cache ? double(cache->computeSize()) : 0);
    else if (call.methodId == 206 && cache)
        cache->enforceLimit();
}

void playerUrlCheckNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (call.methodId != 101 || !trustedContext(player))
        return;
    // The answer starts as true and is withdrawn when the lookup returns anything but 0. The
    // context it fills in is not used, only its return code.
    call.result.setBoolean(true);
    SecurityContext* context = nullptr;
    if (player->securityContextForURL(&context, false) != 0)
        call.result.setBoolean(false);
}
