// platform/api/globalization/natives/NumberFormatterObject.h
//
// NumberFormatterObject: the native half of vexa.globalization's NumberFormatter, a number formatter (kind
// 1): properties, formatting of int, uint and Number values, and parsing.
#pragma once

#include "gen/platform/NumberFormatter.h"
#include "platform/api/globalization/natives/NumberFormatterWorker.h"
#include "platform/api/globalization/natives/NumberParseResultObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class NumberFormatterObject final : public ScriptObject {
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
    uint32_t getNegativeNumberFormat()
    {
        return uint32_t(m_worker.number(globalization::kNegativeNumberFormat));
    }
    void setNegativeNumberFormat(uint32_t value)
    {
        m_worker.setNumber(globalization::kNegativeNumberFormat, int32_t(value));
    }
    String* getDecimalSeparator() { return m_worker.text(toplevel(), globalization::kDecimalSeparator); }
    void setDecimalSeparator(String* value)
    {
        m_worker.setText(playerToplevel(), globalization::kDecimalSeparator, value);
    }
    String* getGroupingSeparator() { return m_worker.text(toplevel(), globalization::kGroupingSeparator); }
    void setGroupingSeparator(String* value)
    {
        m_worker.setText(playerToplevel(), globalization::kGroupingSeparator, value);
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
    String* formatInt(int32_t value) { return m_worker.formatNumber(toplevel(), value, true, false); }
    String* formatUint(uint32_t value) { return m_worker.formatNumber(toplevel(), value, true, false); }
    String* formatNumber(double value) { return m_worker.formatNumber(toplevel(), value, false, false); }
    NumberParseResultObject* parse(String* parseString)
    {
        return m_worker.parse(playerToplevel(), parseString);
    }
    double parseNumber(String* parseString) { return m_worker.parseNumber(playerToplevel(), parseString); }
    String* getRequestedLocaleIDName() { return m_worker.requestedLocaleIDName(toplevel()); }
    String* getActualLocaleIDName() { return m_worker.actualLocaleIDName(toplevel()); }
    String* getLastOperationStatus() { return m_worker.lastOperationStatus(toplevel()); }

    const NumberFormatterWorker& worker() const { return m_worker; }

private:
    PlayerToplevel* playerToplevel();

    NumberFormatterWorker m_worker;
};

class NumberFormatterClass final : public ClassClosure {
public:
    explicit NumberFormatterClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = NumberFormatterObject;

    // --- Natives --------------------------------------------------------------------
    ScriptObject* getAvailableLocaleIDNames();
};

} // namespace tvmplus
