// platform/api/globalization/natives/StringToolsObject.cpp
#include "platform/api/globalization/natives/StringToolsObject.h"

#include "gen/errors/ErrorIds.h"
#include "platform/api/globalization/natives/LocaleTexts.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <memory>
#include <vector>

namespace tvmplus {

using namespace globalization;

// Maps text to upper or lower case by the rules of one locale, resolved once when the object is
// constructed. init() opens the LocalePair that both mappings and both name getters read, so it
// must succeed before they are called. Its outcome and that of each mapping land in m_status,
// which getLastOperationStatus() turns into a name. The destructor closes the pair.
StringToolsObject::~StringToolsObject()
{
    closeCaseMapper(m_pair);
}

void StringToolsObject::init(String* requestedLocaleIDName)
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    top->checkNull(requestedLocaleIDName, "requestedLocaleIDName");
    LocaleRecord* requested = requestedLocaleRecord(requestedLocaleIDName, &m_status);
    // A request that gave no record skips the open, so m_status still holds the reason. The record
    // is released before the throw below, so success and failure both give it back.
    m_pair = requested ? openCaseMapper(requested, &m_status) : nullptr;
    LocaleRecord::release(requested);
    if (!m_pair)
        top->throwTypeError(errors::kError2007, "Constructor Failed");
}

String* StringToolsObject::mapped(String* s, CaseConverterFnPtr convert)
{
    const StringUtf16Copy text(s);
    // 1. The size first.
    LocaleStatus status = kNoError;
    // The sizing call writes to a local status, so m_status changes here only if sizing fails;
    // otherwise the second call sets it.
    const uint32_t size = convert(m_pair, nullptr, 0, text.units(), text.length(), &status);
    // 2. A failed sizing maps to the empty string.
    if (isLocaleError(status)) {
        m_status = status;
        return core()->newStringUTF16(u"", 0);
    }
    // 3. Sizes come from the text's length; a mapping past the limit of one
    //    allocation is refused as every too-large allocation is.
    if (size > uint32_t(INT32_MAX) / sizeof(char16_t))
        VHgc::abortTooLargeAllocation();
    // The buffer starts zeroed and the scan below stops at the first NUL or at size, so units left
    // unwritten are not returned.
    std::vector<char16_t> buffer(size);
    convert(m_pair, buffer.data(), size, text.units(), text.length(), &m_status);
    int32_t length = 0;
    while (uint32_t(length) < size && buffer[size_t(length)])
        ++length;
    return core()->newStringUTF16(buffer.data(), length);
}

String* StringToolsObject::toUpperCase(String* s)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(s, "s");
    return mapped(s, mapToUpperCase);
}

String* StringToolsObject::toLowerCase(String* s)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(s, "s");
    return mapped(s, mapToLowerCase);
}

String* StringToolsObject::getRequestedLocaleIDName()
{
    // Index 2 selects the requested name and 0 the actual one: "en-AU" may read back as "en-AU"
    // and "en-US". m_status is not passed, so reading a name keeps it.
    return localePairName(core(), m_pair, 2);
}

String* StringToolsObject::getActualLocaleIDName()
{
    return localePairName(core(), m_pair, 0);
}

String* StringToolsObject::getLastOperationStatus()
{
    return lastOperationStatusName(toplevel(), m_status);
}

ScriptObject* StringToolsClass::getAvailableLocaleIDNames()
{
    return availableLocaleNames(this, kCollationService, "StringTools.getAvailableLocaleIDNames");
}

// --- Compiled members ----------------------------------------------------------------

void StringTools_construct(StringToolsObject* self, String* p_requestedLocaleIDName, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->init(p_requestedLocaleIDName);
}

} // namespace tvmplus
