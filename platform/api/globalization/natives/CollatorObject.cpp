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

#include <optional>

namespace tvmplus {

using namespace globalization;

namespace {

constexpr int32_t kSortingText = 368;
constexpr int32_t kMatchingText = 369;

// A String's UTF-16 units for one comparison. Sorting compares every
// String many times, so a copy on the collector's heap per comparison
// would cost more than the comparison: wide Strings are read in place and
// short narrow ones widened on the stack; only long narrow ones are copied.
class CompareUnits {
public:
    explicit CompareUnits(const String* s)
    {
        const int32_t length = s->length();
        if (s->isWide()) {
            m_units = static_cast<const char16_t*>(s->chars());
            m_length = length;
        } else if (length <= kInline) {
            const auto* bytes = static_cast<const uint8_t*>(s->chars());
            for (int32_t i = 0; i < length; ++i)
                m_inline[i] = bytes[i];
            m_units = m_inline;
            m_length = length;
        } else {
            m_copy.emplace(s);
            m_units = m_copy->units();
            m_length = m_copy->length();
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
    const CompareUnits text1(string1);
    const CompareUnits text2(string2);
    return CollatorEngine::compare(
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
