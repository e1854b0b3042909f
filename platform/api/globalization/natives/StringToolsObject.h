// platform/api/globalization/natives/StringToolsObject.h
//
// StringToolsObject: the native half of vexa.globalization's StringTools,
// its case mapper (a LocalePair resolved for "collation") and the status
// of its last operation.
#pragma once

#include "gen/platform/StringTools.h"
#include "platform/api/globalization/CaseMapper.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class StringToolsObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~StringToolsObject() override;

    // The constructor's steps.
    void init(String* requestedLocaleIDName);

    // --- Natives (declaration order) ----------------------------------------------
    String* toUpperCase(String* s);
    String* toLowerCase(String* s);
    String* getRequestedLocaleIDName();
    String* getActualLocaleIDName();
    String* getLastOperationStatus();

private:
    String* mapped(String* s, globalization::CaseConverterFnPtr convert);

    globalization::LocalePair* m_pair = nullptr;
    globalization::LocaleStatus m_status = globalization::kNoError;
};

class StringToolsClass final : public ClassClosure {
public:
    explicit StringToolsClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = StringToolsObject;

    // --- Natives --------------------------------------------------------------------
    ScriptObject* getAvailableLocaleIDNames();
};

} // namespace tvmplus
