// platform/api/globalization/natives/CurrencyParseResultObject.h
//
// CurrencyParseResultObject: the native half of CurrencyParseResult, a
// parsed amount and the currency text found beside its number. The text is
// held counted and handed out as a fresh copy.
#pragma once

#include "gen/platform/CurrencyParseResult.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class CurrencyParseResultObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~CurrencyParseResultObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    void init(double value, String* symbol);

    // --- Natives (declaration order) ----------------------------------------------
    double getValue() const { return m_value; }
    String* getCurrencyString();

private:
    double m_value = 0;
    String* m_symbol = nullptr; // counted
};

class CurrencyParseResultClass final : public ClassClosure {
public:
    explicit CurrencyParseResultClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = CurrencyParseResultObject;
};

} // namespace tvmplus
