// runtime/builtins/classes/XMLClass.cpp: XML's settings as a group, the
// static methods settings, setSettings and defaultSettings.
#include "runtime/builtins/classes/XMLClass.h"

#include "gen/builtin/Object.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// The four flags by their property names, in the order the group methods
// read and write them; prettyIndent follows them.
struct FlagName {
    const char* name;
    XMLClass::SettingsFlag flag;
};
constexpr FlagName kFlagNames[] = {
    { "ignoreComments", XMLClass::kIgnoreComments },
    { "ignoreProcessingInstructions", XMLClass::kIgnoreProcessingInstructions },
    { "ignoreWhitespace", XMLClass::kIgnoreWhitespace },
    { "prettyPrinting", XMLClass::kPrettyPrinting },
};
constexpr const char* kPrettyIndentName = "prettyIndent";

// A new plain Object holding the four flags and the indent, as an object
// literal lists them.
Atom settingsObject(XMLClass* self, uint8_t flags, int32_t indent)
{
    TvmCore* core = self->core();
    ClassClosure* objectClass = builtinlib::Object_class<ClassClosure>(self->toplevel());
    ScriptObject* o = objectClass->newPlainInstance();
    for (const FlagName& f : kFlagNames)
        o->setAtomProperty(core->internStringLatin1(f.name)->toAtom(), booleanToAtom((flags & f.flag) != 0));
    o->setAtomProperty(core->internStringLatin1(kPrettyIndentName)->toAtom(), intToAtom(indent));
    return o->toAtom();
}

uint8_t flagsOf(const XMLClass* self)
{
    uint8_t flags = 0;
    for (const FlagName& f : kFlagNames)
        flags = uint8_t(flags | (self->hasFlag(f.flag) ? f.flag : 0));
    return flags;
}

} // namespace

Atom XML_settings(XMLClass* self, MethodEnv*)
{
    return settingsObject(self, flagsOf(self), self->getPrettyIndent());
}

// null and undefined restore the defaults; otherwise each setting present
// in o with a value of its type (Boolean; Number for the indent, taken by
// ToInt32) is taken, and anything else is ignored without a report.
void XML_setSettings(XMLClass* self, Atom p_p0, MethodEnv*)
{
    if (atomIsNullOrUndefined(p_p0)) {
        self->restoreDefaults();
        return;
    }
    TvmCore* core = self->core();
    Toplevel* toplevel = self->toplevel();
    for (const FlagName& f : kFlagNames) {
        String* name = core->internStringLatin1(f.name);
        if (!core->atomToBoolean(toplevel->in(name->toAtom(), p_p0)))
            continue;
        const Atom value = toplevel->getPublicProperty(p_p0, name);
        if (atomIsBoolean(value))
            self->setFlag(f.flag, atomBooleanValue(value));
    }
    String* indentName = core->internStringLatin1(kPrettyIndentName);
    if (!core->atomToBoolean(toplevel->in(indentName->toAtom(), p_p0)))
        return;
    const Atom indent = toplevel->getPublicProperty(p_p0, indentName);
    if (atomIsNumber(indent))
        self->setPrettyIndent(core->atomToInt32(indent));
}

Atom XML_defaultSettings(XMLClass* self, MethodEnv*)
{
    return settingsObject(self, XMLClass::kDefaultFlags, XMLClass::kDefaultPrettyIndent);
}

} // namespace tvmplus
