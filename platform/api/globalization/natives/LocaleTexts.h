// platform/api/globalization/natives/LocaleTexts.h
//
// What the globalisation classes share between their natives: the status
// texts (the player core's constant strings), locale names as Strings, the
// request record made from a script String, and the list of available
// names a class's static getAvailableLocaleIDNames returns.
#pragma once

#include "platform/api/globalization/LocalePair.h"
#include "platform/api/globalization/LocaleRecord.h"
#include "platform/api/globalization/LocaleStatus.h"

namespace tvmplus {

class ClassClosure;
class ScriptObject;
class String;
class Toplevel;
class TvmCore;

// The lastOperationStatus text of a status.
String* lastOperationStatusName(Toplevel* toplevel, globalization::LocaleStatus status);
// A new String of a record's component read into a 256-byte buffer (empty
// when it does not fit).
String* localeComponentString(
    TvmCore* core, const globalization::LocaleRecord* record, int kind, globalization::LocaleStatus* status);
// The normalised name of a pair's record (selector as LocalePair::getLocale);
// empty when the copy or the read fails.
String* localePairName(TvmCore* core, const globalization::LocalePair* pair, int selector);
// A record of the String's UTF-8 form.
globalization::LocaleRecord* requestedLocaleRecord(String* name, globalization::LocaleStatus* status);
// A new Vector.<String> of the offered names that resolve to themselves for
// the service; the errors a partial list would hide are thrown.
ScriptObject* availableLocaleNames(ClassClosure* type, const char* service, const char* className);

} // namespace tvmplus
