// platform/api/globalization/natives/NumberFormatterWorker.h
//
// NumberFormatterWorker: what NumberFormatter and CurrencyFormatter share,
// their NumberFormatterEngine and the status of the last operation. Getters
// of numeric properties read with a scratch status, so reading a property
// never hides the status of the last change.
#pragma once

#include "platform/api/globalization/LocaleStatus.h"
#include "platform/api/globalization/NumberFormatterEngine.h"

#include <cstdint>

namespace tvmplus {

class CurrencyParseResultObject;
class NumberParseResultObject;
class PlayerToplevel;
class String;
class Toplevel;

class NumberFormatterWorker {
public:
    // The grouping pattern's index among the text properties.
    static constexpr int32_t kGroupingPatternText = -1;

    NumberFormatterWorker() = default;
    ~NumberFormatterWorker();
    NumberFormatterWorker(const NumberFormatterWorker&) = delete;
    NumberFormatterWorker& operator=(const NumberFormatterWorker&) = delete;

    void open(PlayerToplevel* toplevel, String* requestedLocaleIDName, int32_t kind);

    int32_t number(int32_t index) const;
    void setNumber(int32_t index, int32_t value);
    String* text(Toplevel* toplevel, int32_t index);
    void setText(PlayerToplevel* toplevel, int32_t index, String* value);
    // "NaN" for NaN, leaving the status alone.
    String* formatNumber(Toplevel* toplevel, double value, bool isInteger, bool withSymbol);

    // NumberFormatter's parse (a NumberParseResult) and parseNumber.
    NumberParseResultObject* parse(PlayerToplevel* toplevel, String* parseString);
    double parseNumber(PlayerToplevel* toplevel, String* parseString);
    // CurrencyFormatter's parse (a CurrencyParseResult).
    CurrencyParseResultObject* parseCurrency(PlayerToplevel* toplevel, String* value);

    String* requestedLocaleIDName(Toplevel* toplevel) const;
    String* actualLocaleIDName(Toplevel* toplevel) const;
    String* lastOperationStatus(Toplevel* toplevel) const;

    globalization::NumberFormatterEngine* engine() const { return m_engine; }
    globalization::LocaleStatus status = globalization::kNoError;

private:
    globalization::NumberFormatterEngine* m_engine = nullptr;
};

} // namespace tvmplus
