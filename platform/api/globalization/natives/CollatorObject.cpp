// platform/api/globalization/natives/CollatorObject.cpp
#include "platform/api/globalization/natives/CollatorObject.h"

#include "gen/errors/ErrorIds.h"
#include "platform/api/globalization/natives/LocaleTexts.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tvmplus {

using namespace globalization;

namespace {

constexpr int32_t kSortingText = 368;
constexpr int32_t kMatchingText = 369;

// Widens narrow text into `out` sixteen bytes at a time and answers its
// length up to the first U+0000, so a comparison reads each byte once.
int32_t widenToFirstNul(const uint8_t* bytes, int32_t length, char16_t* out)
{
    int32_t at = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i zero = _mm_setzero_si128();
    for (; at + 16 <= length; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 8), _mm_unpackhi_epi8(chunk, zero));
        if (const unsigned nuls = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, zero))))
            return at + __builtin_ctz(nuls);
    }
    if (at + 8 <= length) {
        // One eight-byte load: gathering a short tail into a block first
        // would stall the block's load behind the tail's small stores.
        uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        const __m128i chunk = _mm_cvtsi64_si128(int64_t(word));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(chunk, zero));
        if (const unsigned nuls = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, zero))) & 0xFFu)
            return at + __builtin_ctz(nuls);
        at += 8;
    }
#endif
    for (; at < length; ++at) {
        if (bytes[at] == 0)
            return at;
        out[at] = bytes[at];
    }
    return length;
}

int32_t lengthToFirstNul(const char16_t* units, int32_t length)
{
    for (int32_t i = 0; i < length; ++i)
        if (units[i] == 0)
            return i;
    return length;
}

// A String's UTF-16 units for one comparison, cut at the first U+0000.
// Sorting compares every String many times, so a copy on the collector's
// heap per comparison would cost more than the comparison: wide Strings
// are read in place and short narrow ones widened on the stack; only long
// narrow ones are copied.
class CompareUnits {
public:
    explicit CompareUnits(const String* s)
    {
        const int32_t length = s->length();
        if (s->isWide()) {
            m_units = static_cast<const char16_t*>(s->chars());
            m_length = lengthToFirstNul(m_units, length);
        } else if (length <= kInline) {
            m_length = widenToFirstNul(static_cast<const uint8_t*>(s->chars()), length, m_inline);
            m_units = m_inline;
        } else {
            m_copy.emplace(s);
            m_units = m_copy->units();
            m_length = lengthToFirstNul(m_units, m_copy->length());
        }
    }
    const char16_t* units() const { return m_units; }
    int32_t length() const { return m_length; }

private:
    static constexpr int32_t kInline = 256;
    const char16_t* m_units = nullptr;
    int32_t m_length = 0;
    char16_t m_inline[kInline];
    std::optional<StringUtf16Copy> m_copy;
};

} // namespace

CollatorObject::~CollatorObject()
{
    CollatorEngine::close(m_engine);
}

void CollatorObject::init(String* requestedLocaleIDName, String* initialMode)
{
    // 1. Neither argument may be null.
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    top->checkNull(requestedLocaleIDName, "requestedLocaleIDName");
    top->checkNull(initialMode, "initialMode");
    // 2. Open a collator for the requested locale; none is a TypeError.
    LocaleRecord* requested = requestedLocaleRecord(requestedLocaleIDName, &m_status);
    m_engine = requested ? CollatorEngine::open(requested, &m_status) : nullptr;
    LocaleRecord::release(requested);
    if (!m_engine)
        top->throwTypeError(errors::kError2007, "Constructor Failed");
    // 3. The mode names are the core's interned constants; the argument is
    //    interned first, so an equal String made at run time is accepted.
    PlayerTvmCore* playerCore = top->playerCore();
    String* mode = core()->internString(initialMode);
    int32_t modeCode = kModeSorting;
    if (mode == playerCore->constantString(kMatchingText))
        modeCode = kModeMatching;
    else if (mode != playerCore->constantString(kSortingText))
        top->throwArgumentError(errors::kError1508, core()->newStringUTF8OrEmpty("initialMode"));
    // 4. A warning of the resolution stays visible.
    LocaleStatus scratch = kNoError;
    CollatorEngine::setMode(m_engine, modeCode, &scratch);
    raiseStatus(&m_status, scratch);
}

bool CollatorObject::flag(int32_t which)
{
    LocaleStatus scratch = kNoError;
    return CollatorEngine::getAttribute(m_engine, which, &scratch);
}

void CollatorObject::setFlag(int32_t which, bool value)
{
    CollatorEngine::setAttribute(m_engine, which, value, &m_status);
}

int32_t CollatorObject::compare(String* string1, String* string2)
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    top->checkNull(string1, "string1");
    top->checkNull(string2, "string2");
    // Two narrow Strings are mostly told apart by their bytes' primary
    // weights, with no widening.
    if (!string1->isWide() && !string2->isWide()) {
        int order = 0;
        if (CollatorEngine::compareLatin1(m_engine, static_cast<const uint8_t*>(string1->chars()),
                string1->length(), static_cast<const uint8_t*>(string2->chars()), string2->length(), &order,
                &m_status))
            return order;
    }
    const CompareUnits text1(string1);
    const CompareUnits text2(string2);
    return CollatorEngine::compareCut(
        m_engine, text1.units(), text1.length(), text2.units(), text2.length(), &m_status);
}

bool CollatorObject::equals(String* string1, String* string2)
{
    return compare(string1, string2) == 0;
}

String* CollatorObject::getRequestedLocaleIDName()
{
    return localePairName(core(), m_engine ? &m_engine->locales : nullptr, 2);
}

String* CollatorObject::getActualLocaleIDName()
{
    return localePairName(core(), m_engine ? &m_engine->locales : nullptr, 0);
}

String* CollatorObject::getLastOperationStatus()
{
    return lastOperationStatusName(toplevel(), m_status);
}

ScriptObject* CollatorClass::getAvailableLocaleIDNames()
{
    return availableLocaleNames(this, kCollationService, "Collator.getAvailableLocaleIDNames");
}

// --- Compiled members ----------------------------------------------------------------

void Collator_construct(
    CollatorObject* self, String* p_requestedLocaleIDName, String* p_initialMode, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->init(p_requestedLocaleIDName, p_initialMode);
}

} // namespace tvmplus
