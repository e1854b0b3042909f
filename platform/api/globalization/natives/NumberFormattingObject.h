// platform/api/globalization/natives/NumberFormattingObject.h
//
// NumberFormattingObject: what the number and the currency formatter's native halves share, the worker over
// a locale's number settings and the properties both read and write alike. Each formatter keeps the
// properties whose settings differ by kind (separators, negative and positive formats) and its own
// formatting and parsing.
#pragma once

#include "platform/api/globalization/natives/NumberFormatterWorker.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class PlayerToplevel;

class NumberFormattingObject : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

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
    String* getRequestedLocaleIDName() { return m_worker.requestedLocaleIDName(toplevel()); }
    String* getActualLocaleIDName() { return m_worker.actualLocaleIDName(toplevel()); }
    String* getLastOperationStatus() { return m_worker.lastOperationStatus(toplevel()); }

    const NumberFormatterWorker& worker() const { return m_worker; }

protected:
    PlayerToplevel* playerToplevel();

    NumberFormatterWorker m_worker;
};

} // namespace tvmplus
