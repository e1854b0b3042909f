// platform/api/globalization/natives/CurrencyFormatterObject.h
//
// CurrencyFormatterObject: the native half of vexa.globalization's CurrencyFormatter, a currency formatter
// (kind 2): properties, the currency code and symbol, formatting with either, and parsing of amounts.
#pragma once

#include "gen/platform/CurrencyFormatter.h"
#include "platform/api/globalization/natives/CurrencyParseResultObject.h"
#include "platform/api/globalization/natives/NumberFormattingObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

// Exposes currency formatting to script by forwarding to m_worker, which it gets from
// NumberFormattingObject. Each property picks its worker entry by a constant, and the worker keeps
// the values and the status, so this class adds no fields of its own. init must open the worker
// before a property, format or parse call reaches it. setCurrency is the one setter that changes
// two entries, and it makes the second depend on the first.
class CurrencyFormatterObject final : public NumberFormattingObject {
public:
    using NumberFormattingObject::NumberFormattingObject;

    // The constructor's steps.
    void init(String* requestedLocaleIDName);

    // --- Natives (declaration order; those both formatters share are the base's) ----
    uint32_t getNegativeCurrencyFormat()
    {
        // The worker stores signed numbers while script sees uint, so getter and setter cast in
        // opposite directions; a stored -1 would read as 4294967295.
        return uint32_t(m_worker.number(globalization::kNegativeCurrencyFormat));
    }
    void setNegativeCurrencyFormat(uint32_t value)
    {
        // Values above 2147483647 turn negative in this cast, so 4294967295 reaches the worker as
        // -1.
        m_worker.setNumber(globalization::kNegativeCurrencyFormat, int32_t(value));
    }
    uint32_t getPositiveCurrencyFormat()
    {
        return uint32_t(m_worker.number(globalization::kPositiveCurrencyFormat));
    }
    void setPositiveCurrencyFormat(uint32_t value)
    {
        m_worker.setNumber(globalization::kPositiveCurrencyFormat, int32_t(value));
    }
    String* getDecimalSeparator()
    {
        // Currency amounts have separator entries of their own; getter and setter must name the
        // same constant, or a value set would not be read back.
        return m_worker.text(toplevel(), globalization::kCurrencyDecimalSeparator);
    }
    void setDecimalSeparator(String* value)
    {
        m_worker.setText(playerToplevel(), globalization::kCurrencyDecimalSeparator, value);
    }
    String* getGroupingSeparator()
    {
        return m_worker.text(toplevel(), globalization::kCurrencyGroupingSeparator);
    }
    void setGroupingSeparator(String* value)
    {
        m_worker.setText(playerToplevel(), globalization::kCurrencyGroupingSeparator, value);
    }
    String* getCurrencyISOCode() { return m_worker.text(toplevel(), globalization::kCurrencyISOCode); }
    String* getCurrencySymbol() { return m_worker.text(toplevel(), globalization::kCurrencySymbol); }
    void setCurrency(String* currencyISOCode, String* currencySymbol);
    // The body behind the compiled CurrencyFormatter_format, which opens the BodyScope before
    // calling it.
    String* formatImplementation(double value, bool withCurrencySymbol)
    {
        return m_worker.formatNumber(toplevel(), value, false, withCurrencySymbol);
    }
    bool formattingWithCurrencySymbolIsSafe(String* requestedISOCode);
    CurrencyParseResultObject* parse(String* inputString)
    {
        return m_worker.parseCurrency(playerToplevel(), inputString);
    }
};

class CurrencyFormatterClass final : public ClassClosure {
public:
    explicit CurrencyFormatterClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = CurrencyFormatterObject;

    // --- Natives --------------------------------------------------------------------
    ScriptObject* getAvailableLocaleIDNames();
};

} // namespace tvmplus
