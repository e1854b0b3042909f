// platform/api/globalization/natives/DateTimeFormatterObject.h
//
// DateTimeFormatterObject: the native half of vexa.globalization's
// DateTimeFormatter, its DateFormatterEngine (resolved for "calendar") and
// the status of its last operation. Style, name-style and context
// arguments are interned and compared with the player core's constants.
#pragma once

#include "gen/platform/DateTimeFormatter.h"
#include "platform/api/globalization/DateFormatterEngine.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class DateObject;
class PlayerToplevel;

class DateTimeFormatterObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~DateTimeFormatterObject() override;

    // The constructor's steps.
    void init(String* requestedLocaleIDName, String* dateStyle, String* timeStyle);

    // --- Natives (declaration order) ----------------------------------------------
    void setDateTimeStyles(String* dateStyle, String* timeStyle);
    String* getDateStyle() { return styleName(globalization::kDateStyle); }
    String* getTimeStyle() { return styleName(globalization::kTimeStyle); }
    void setDateTimePattern(String* pattern);
    String* getDateTimePattern();
    String* formatImplementation(DateObject* dateTime, bool utc);
    ScriptObject* getMonthNames(String* nameStyle, String* context)
    {
        return names(nameStyle, context, true);
    }
    ScriptObject* getWeekdayNames(String* nameStyle, String* context)
    {
        return names(nameStyle, context, false);
    }
    int32_t getFirstWeekday();
    String* getRequestedLocaleIDName();
    String* getActualLocaleIDName();
    String* getLastOperationStatus();

private:
    PlayerToplevel* playerToplevel();
    // The code of a style String; ArgumentError 2008 for any other.
    int32_t styleCode(String* style);
    String* styleName(int32_t which);
    ScriptObject* names(String* nameStyle, String* context, bool months);

    globalization::DateFormatterEngine* m_engine = nullptr;
    globalization::LocaleStatus m_status = globalization::kNoError;
};

class DateTimeFormatterClass final : public ClassClosure {
public:
    explicit DateTimeFormatterClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = DateTimeFormatterObject;

    // --- Natives --------------------------------------------------------------------
    ScriptObject* getAvailableLocaleIDNames();
};

} // namespace tvmplus
