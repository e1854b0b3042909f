// platform/api/globalization/natives/NumberFormatterObject.cpp
#include "platform/api/globalization/natives/NumberFormatterObject.h"

#include "platform/api/globalization/natives/LocaleTexts.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

using namespace globalization;

void NumberFormatterObject::init(String* requestedLocaleIDName)
{
    m_worker.open(playerToplevel(), requestedLocaleIDName, globalization::kNumberKind);
}

ScriptObject* NumberFormatterClass::getAvailableLocaleIDNames()
{
    return availableLocaleNames(this, kNumberFormatService, "NumberFormatter.getAvailableLocaleIDNames");
}

// --- Compiled members ----------------------------------------------------------------

void NumberFormatter_construct(NumberFormatterObject* self, String* p_requestedLocaleIDName, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->init(p_requestedLocaleIDName);
}

} // namespace tvmplus
