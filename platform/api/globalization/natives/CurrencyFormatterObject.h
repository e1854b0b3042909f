// platform/api/globalization/natives/CurrencyFormatterObject.h
//
// CurrencyFormatterObject: the native half of vexa.globalization's CurrencyFormatter, a currency formatter
// (kind 2): properties, the currency code and symbol, formatting with either, and parsing of amounts.
#pragma once

#include "gen/platform/CurrencyFormatter.h"
#include "platform/api/globalization/natives/CurrencyParseResultObject.h"
#include "platform/api/globalization/natives/NumberFormatterWorker.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class CurrencyFormatterObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    // The constructor's steps.
    void init(String* requestedLocaleIDName);

    // --- Natives (declaration order) ----------------------------------------------
    int32_t getFractionalDigits() { return m_worker.number(globalization::kFractionalDigits); }
    void setFractionalDigits(int32_t value) { m_worker.setNumber(globalization::kFractionalDigits, value); }
    bool getUseGrouping() { return m_worker.number(globalization::kUseGrouping) != 0; }
    void setUseGrouping(bool value) { m_worker.setNumber(globalization::kUseGrouping, value ? 1 : 0); }
    uint32_t getDigitsType() { return uint32_t(m_worker.number(globalization::kDigitsType)); }
    void setDigitsType(uint32_t value) { m_worker.setNumber(globalization::kDigitsType, int32_t(value)); }
    bool getLeadingZero() { return m_worker.number(globalization::kLeadingZero) != 0; }
    void setLeadingZero(bool value) { m_worker.setNumber(globalization::kLeadingZero, value ? 1 : 0); }
    bool getTrailingZeros() { return m_worker.number(globalization::kTrailingZeros) != 0; }
    void setTrailingZeros(bool value) { m_worker.setNumber(globalization::kTrailingZeros, value ? 1 : 0); }
    uint32_t getNegativeCurrencyFormat()
    {
        return uint32_t(m_worker.number(globalization::kNegativeCurrencyFormat));
    }
    void setNegativeCurrencyFormat(uint32_t value)
    {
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
    String* getNegativeSymbol() { return m_worker.text(toplevel(), globalization::kNegativeSymbol); }
    void setNegativeSymbol(String* value)
    {
        m_worker.setText(playerToplevel(), globalization::kNegativeSymbol, value);
    }
    String* getGroupingPattern()
    {
        return m_worker.text(toplevel(), NumberFormatterWorker::kGroupingPatternText);
    }
    void setGroupingPattern(String* value)
    {
        m_worker.setText(playerToplevel(), NumberFormatterWorker::kGroupingPatternText, value);
    }
    String* getCurrencyISOCode() { return m_worker.text(toplevel(), globalization::kCurrencyISOCode); }
    String* getCurrencySymbol() { return m_worker.text(toplevel(), globalization::kCurrencySymbol); }
    void setCurrency(String* currencyISOCode, String* currencySymbol);
    String* formatImplementation(double value, bool withCurrencySymbol)
    {
        return m_worker.formatNumber(toplevel(), value, false, withCurrencySymbol);
    }
    bool formattingWithCurrencySymbolIsSafe(String* requestedISOCode);
    CurrencyParseResultObject* parse(String* inputString)
    {
        return m_worker.parseCurrency(playerToplevel(), inputString);
    }
    String* getRequestedLocaleIDName() { return m_worker.requestedLocaleIDName(toplevel()); }
    String* getActualLocaleIDName() { return m_worker.actualLocaleIDName(toplevel()); }
    String* getLastOperationStatus() { return m_worker.lastOperationStatus(toplevel()); }

    const NumberFormatterWorker& worker() const { return m_worker; }

private:
    PlayerToplevel* playerToplevel();

    NumberFormatterWorker m_worker;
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
