// platform/api/globalization/natives/NumberFormatterObject.h
//
// NumberFormatterObject: the native half of vexa.globalization's NumberFormatter, a number formatter (kind
// 1): properties, formatting of int, uint and Number values, and parsing.
#pragma once

#include "gen/platform/NumberFormatter.h"
#include "platform/api/globalization/natives/NumberFormattingObject.h"
#include "platform/api/globalization/natives/NumberParseResultObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class NumberFormatterObject final : public NumberFormattingObject {
public:
    using NumberFormattingObject::NumberFormattingObject;

    // The constructor's steps.
    void init(String* requestedLocaleIDName);

    // --- Natives (declaration order; those both formatters share are the base's) ----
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
    String* formatInt(int32_t value) { return m_worker.formatNumber(toplevel(), value, true, false); }
    String* formatUint(uint32_t value) { return m_worker.formatNumber(toplevel(), value, true, false); }
    String* formatNumber(double value) { return m_worker.formatNumber(toplevel(), value, false, false); }
    NumberParseResultObject* parse(String* parseString)
    {
        return m_worker.parse(playerToplevel(), parseString);
    }
    double parseNumber(String* parseString) { return m_worker.parseNumber(playerToplevel(), parseString); }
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
