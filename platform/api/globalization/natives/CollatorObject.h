// platform/api/globalization/natives/CollatorObject.h
//
// CollatorObject: the native half of vexa.globalization's Collator, its
// CollatorEngine (resolved for "collation") and the status of its last
// operation. The mode is applied once, at construction.
#pragma once

#include "gen/platform/Collator.h"
#include "platform/api/globalization/CollatorEngine.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

// Wraps one collator engine for script: init opens it, and every later operation goes through
// m_engine. The Boolean properties are thin pairs over flag and setFlag, which differ only in the
// engine attribute they name. Setters and compare hand m_status to the engine, and
// getLastOperationStatus turns it into a name; the Boolean getters leave it alone. init has to
// succeed before the properties or comparisons are used, because m_engine is null until then.
class CollatorObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~CollatorObject() override;

    // The constructor's steps.
    void init(String* requestedLocaleIDName, String* initialMode);

    // --- Natives (declaration order) ----------------------------------------------
    bool getIgnoreCase() { return flag(globalization::kIgnoreCase); }
    void setIgnoreCase(bool value) { setFlag(globalization::kIgnoreCase, value); }
    bool getIgnoreDiacritics() { return flag(globalization::kIgnoreDiacritics); }
    void setIgnoreDiacritics(bool value) { setFlag(globalization::kIgnoreDiacritics, value); }
    bool getIgnoreKanaType() { return flag(globalization::kIgnoreKanaType); }
    void setIgnoreKanaType(bool value) { setFlag(globalization::kIgnoreKanaType, value); }
    bool getIgnoreSymbols() { return flag(globalization::kIgnoreSymbols); }
    void setIgnoreSymbols(bool value) { setFlag(globalization::kIgnoreSymbols, value); }
    bool getIgnoreCharacterWidth() { return flag(globalization::kIgnoreCharacterWidth); }
    void setIgnoreCharacterWidth(bool value) { setFlag(globalization::kIgnoreCharacterWidth, value); }
    bool getNumericComparison() { return flag(globalization::kNumericComparison); }
    void setNumericComparison(bool value) { setFlag(globalization::kNumericComparison, value); }
    int32_t compare(String* string1, String* string2);
    bool equals(String* string1, String* string2);
    String* getRequestedLocaleIDName();
    String* getActualLocaleIDName();
    String* getLastOperationStatus();

    // Lends the engine without giving it up: the pointer is null before init and dangles once this
    // object is destroyed.
    const globalization::CollatorEngine* engine() const { return m_engine; }

private:
    // Reads with a throwaway status, so looking at a property does not disturb the result of the
    // last real operation.
    bool flag(int32_t which);
    // Records its outcome in m_status, unlike flag.
    void setFlag(int32_t which, bool value);

    // Owned: opened by init and closed by the destructor.
    globalization::CollatorEngine* m_engine = nullptr;
    globalization::LocaleStatus m_status = globalization::kNoError;
};

class CollatorClass final : public ClassClosure {
public:
    explicit CollatorClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = CollatorObject;

    // --- Natives --------------------------------------------------------------------
    ScriptObject* getAvailableLocaleIDNames();
};

} // namespace tvmplus
