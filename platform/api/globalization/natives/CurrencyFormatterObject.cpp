// platform/api/globalization/natives/CurrencyFormatterObject.cpp
#include "platform/api/globalization/natives/CurrencyFormatterObject.h"

#include "platform/api/globalization/natives/LocaleTexts.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

using namespace globalization;

// Opens the formatter's worker for currency amounts and covers the operations that need more than
// a single forwarded call. m_worker holds the locale state, the texts and the status, so the
// methods here pass no results to one another except through it. Script construction enters at
// CurrencyFormatter_construct, which runs the super constructor and then init; the worker has to
// be opened there before the other methods use it.
void CurrencyFormatterObject::init(String* requestedLocaleIDName)
{
    m_worker.open(playerToplevel(), requestedLocaleIDName, globalization::kCurrencyKind);
}

void CurrencyFormatterObject::setCurrency(String* currencyISOCode, String* currencySymbol)
{
    PlayerToplevel* top = playerToplevel();
    top->checkNull(currencyISOCode, "currencyISOCode");
    // Both arguments are checked before the first setText, so a null symbol cannot leave a new
    // code paired with the old symbol.
    top->checkNull(currencySymbol, "currencySymbol");
    // The symbol follows only a code that was taken, so a refused pair
    // leaves both as they were.
    m_worker.setText(top, kCurrencyISOCode, currencyISOCode);
    // Only an error blocks the symbol; a status that isLocaleError does not count as an error
    // still lets it through.
    if (!isLocaleError(m_worker.status))
        m_worker.setText(top, kCurrencySymbol, currencySymbol);
}

// Compares code units exactly, with no case folding or trimming: with "USD" set, "USD" gives true
// while "usd" and "USD " give false.
bool CurrencyFormatterObject::formattingWithCurrencySymbolIsSafe(String* requestedISOCode)
{
    playerToplevel()->checkNull(requestedISOCode, "requestedISOCode");
    String* code = m_worker.text(toplevel(), kCurrencyISOCode);
    // Clears whatever the read of the code left behind, so this query ends with kNoError for
    // either answer.
    m_worker.status = kNoError;
    const StringUtf16Copy have(code);
    const StringUtf16Copy wanted(requestedISOCode);
    // Lengths are compared first because the unit comparison runs over have.length() units of both
    // texts and would read past a shorter one.
    return have.length() == wanted.length()
        && std::char_traits<char16_t>::compare(have.units(), wanted.units(), size_t(have.length())) == 0;
}

ScriptObject* CurrencyFormatterClass::getAvailableLocaleIDNames()
{
    return availableLocaleNames(this, kNumberFormatService, "CurrencyFormatter.getAvailableLocaleIDNames");
}

// --- Compiled members ----------------------------------------------------------------

void CurrencyFormatter_construct(
    CurrencyFormatterObject* self, String* p_requestedLocaleIDName, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->init(p_requestedLocaleIDName);
}

String* CurrencyFormatter_format(
    CurrencyFormatterObject* self, double p_value, bool p_withCurrencySymbol, MethodEnv* env)
{
    BodyScope s(env);
    return self->formatImplementation(p_value, p_withCurrencySymbol);
}

} // namespace tvmplus
