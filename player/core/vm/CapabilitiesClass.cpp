// player/core/vm/CapabilitiesClass.cpp
#include "player/core/vm/CapabilitiesClass.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScriptAtom.h"
#include "platform/ios/PlatformCapabilities.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/platform/CapabilityRecord.h"
#include "player/core/platform/LegacyCapabilities.h"
#include "player/core/platform/PlayerCapabilities.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

namespace {

// The calling code's security context, or null when no code of the player
// runs (the player's own then stays current).
SecurityContext* callerContext(TvmCore* core)
{
    // The unchecked cast relies on every code context of this core being a PlayerCodeContext.
    auto* context = static_cast<PlayerCodeContext*>(core->currentCodeContext());
    return context ? context->securityContext() : nullptr;
}

// The member name of object when it holds an object, else null.
LegacyScriptObject* objectMember(CorePlayer* player, LegacyScriptObject* object, const char* name)
{
    ScriptAtom value;
    // A null object is accepted and gives null, so lookups can be nested without a check between
    // them.
    if (!object || !player->getPropertyByName(object, name, &value) || !value.isObject())
        return nullptr;
    return value.objectValue();
}

// The value must already be known to be text, since the string pointer is used unchecked; callers
// test isText first.
String* toVmString(TvmCore* core, ScriptAtom value)
{
    const StringRep16* text = value.stringValue();
    return core->newStringUTF16(text->getChars(), text->length());
}

} // namespace

ScriptAtom CapabilitiesClass::capability(const char* name)
{
    CorePlayer* player = PlayerTvmCore::of(core())->player();
    if (!player)
        return ScriptAtom::undefined();
    // The scope lasts to the end of the function, so the walk to the capabilities object and the
    // final read of the member both run under the caller's context.
    SecurityContextScope scope(player, callerContext(core()));
    LegacyScriptObject* capabilities = nullptr;
    if (LegacyScriptObject* global = player->getGlobalObject(false)) {
        // If the global object exists but System or capabilities is missing, the result stays null
        // and the answer is undefined; the record below is not used as a fallback for that case.
        capabilities = objectMember(player, objectMember(player, global, "System"), "capabilities");
    } else {
        // Content that never touched the legacy global object reads the same
        // values from a record of its own: making that object would make
        // its hidden level, which would join the stage's children.
        capabilities = player->newLegacyObject(0);
        if (capabilities) {
            // Defaults go in first, so the record and then the platform's properties are written
            // over them. The object is kept nowhere, so each call on this path fills a new one.
            setCapabilityDefaults(capabilities);
            CapabilityRecord(*player).applyTo(*player, capabilities);
            setPlatformCapabilityProperties(
                *player, capabilities, player->capabilities().capabilityQMVVersion());
        }
    }
    ScriptAtom value;
    if (!capabilities || !player->getPropertyByName(capabilities, name, &value))
        return ScriptAtom::undefined();
    return value.resolved();
}

bool CapabilitiesClass::flag(const char* name)
{
    // Compares the whole atom word without conversion: the number 1 or the string "true" reads as
    // false.
    return capability(name).word == kAtomTrue;
}

String* CapabilitiesClass::text(const char* name)
{
    const ScriptAtom value = capability(name);
    return value.isText() ? toVmString(core(), value) : nullptr;
}

double CapabilitiesClass::number(const char* name)
{
    const ScriptAtom value = capability(name);
    // Text is not parsed: a member holding the string "72" gives 0, not 72.
    return value.isNumeric() ? value.numberValue() : 0;
}

uint32_t CapabilitiesClass::get_internal()
{
    // The conversion wraps modulo 2^32, so -1 reads as 4294967295; a missing member reads as 0.
    return doubleToUint32(number("_internal"));
}

ArrayObject* CapabilitiesClass::getLanguages()
{
    const ScriptAtom value = capability("languages");
    // The order matters: objectValue is meaningful only once isObject holds, and the kind must be
    // array before the length and elements are read.
    if (!value.isObject() || value.objectValue()->kind() != kKindArray)
        return nullptr;
    LegacyScriptObject* languages = value.objectValue();
    ArrayObject* array = arrayClassOf(toplevel())->newArray();
    const int32_t length = languages->getLength();
    for (int32_t i = 0; i < length; ++i) {
        // A fresh atom each pass carries nothing over from the element before. Skipped elements
        // leave no gap: "en", 7, "fr" gives an Array of two with "fr" at index 1.
        ScriptAtom element;
        languages->getElementAt(i, &element);
        if (element.isText())
            array->push(toVmString(core(), element)->toAtom());
    }
    return array;
}

bool CapabilitiesClass::getHasPrinting()
{
    CorePlayer* player = PlayerTvmCore::of(core())->player();
    // Asks the platform directly instead of going through capability, so a member of the legacy
    // object has no effect here. Without a player the version passed is 0.
    return PlatformCapabilities(player ? player->capabilities().capabilityQMVVersion() : 0).hasPrinting();
}

String* CapabilitiesClass::getTouchscreenType()
{
    CorePlayer* player = PlayerTvmCore::of(core())->player();
    const PlatformCapabilities platform(player ? player->capabilities().capabilityQMVVersion() : 0);
    return core()->newStringUTF8OrEmpty(platform.touchscreenType().c_str());
}

} // namespace tvmplus
