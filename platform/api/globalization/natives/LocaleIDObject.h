// platform/api/globalization/natives/LocaleIDObject.h
//
// LocaleIDObject: the native half of vexa.globalization's LocaleID, the
// record of its name (parsed only, never matched against the platform's
// locales) and the status of its last operation. LocaleIDClass holds the
// static determinePreferredLocales.
#pragma once

#include "gen/platform/LocaleID.h"
#include "platform/api/globalization/LocaleRecord.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class LocaleIDObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~LocaleIDObject() override;

    // The constructor's step: the record of the name.
    void init(String* name);
    globalization::LocaleStatus status() const { return m_status; }

    // --- Natives (declaration order) ----------------------------------------------
    String* getLanguage();
    String* getScript();
    String* getRegion();
    String* getVariant();
    String* getName();
    Atom getKeysAndValues();
    bool isRightToLeft();
    String* getLastOperationStatus();

private:
    String* component(int kind);

    globalization::LocaleRecord* m_record = nullptr;
    globalization::LocaleStatus m_status = globalization::kNoError;
};

class LocaleIDClass final : public ClassClosure {
public:
    explicit LocaleIDClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = LocaleIDObject;
    platformlib::LocaleIDClassSlots m_slots {};

    // --- Natives --------------------------------------------------------------------
    ScriptObject* determinePreferredLocales(ScriptObject* want, ScriptObject* have, String* keyword);
};

} // namespace tvmplus
