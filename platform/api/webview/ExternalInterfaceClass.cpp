// platform/api/webview/ExternalInterfaceClass.cpp
#include "platform/api/webview/ExternalInterfaceClass.h"

#include "platform/api/webview/ExternalInterfaceGlobalData.h"
#include "platform/api/webview/ScriptLiterals.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindingsIterator.h"
#include "runtime/vm/exec/FunctionObjects.h"

#include <optional>
#include <set>
#include <string>

namespace tvmplus {

namespace {

// Content of this version and older quotes only line ends and quotation
// marks.
constexpr int kLastPlainQuotingVersion = 24;

CorePlayer* playerOf(ClassClosure* self)
{
    return PlayerTvmCore::of(self->core())->player();
}

std::string utf8Of(String* s)
{
    const StringUtf8Copy copy(s);
    return std::string(copy.c_str(), size_t(copy.length()));
}

String* stringOf(TvmCore* core, const std::optional<std::string>& text)
{
    if (!text)
        return nullptr;
    return core->newStringUTF8(reinterpret_cast<const uint8_t*>(text->data()), int32_t(text->size()));
}

// A page-script string literal of text, with the full escaping or the
// older one.
String* quoted(TvmCore* core, String* text, bool full)
{
    const StringUtf16Copy units(text);
    const std::u16string out = u"\""
        + scriptliterals::escape<char16_t>(std::u16string_view(units.units(), size_t(units.length())), full)
        + u"\"";
    return core->newStringUTF16(out.data(), int32_t(out.size()));
}

bool usesFullQuoting(ClassClosure* self)
{
    CorePlayer* player = playerOf(self);
    return player && player->currentQMVVersion() > kLastPlainQuotingVersion;
}

} // namespace

bool ExternalInterfaceClass::getAvailable()
{
    return false;
}

String* ExternalInterfaceClass::getObjectID()
{
    // The host names no object for the player, primordial or not.
    return nullptr;
}

bool ExternalInterfaceClass::getActiveX()
{
    CorePlayer* player = playerOf(this);
    return player && player->isActiveXHost();
}

void ExternalInterfaceClass::_initJS()
{
    auto* caller = static_cast<PlayerToplevel*>(toplevel());
    if (ExternalInterfaceGlobalData* bridge = ExternalInterfaceGlobalData::of(playerOf(this)))
        bridge->installPageSupport(caller->currentSecurityContext(), ScriptAccessPolicy { caller });
}

ArrayObject* ExternalInterfaceClass::_getPropNames(Atom o)
{
    ArrayObject* names = arrayClassOf(toplevel())->newArray();
    if (!atomIsObject(o) || atomIsNull(o))
        return names;
    auto* object = atomPointer<ScriptObject>(o);
    std::set<const String*> seen;
    TraitsBindingsIterator bindings(object->mutableTraits());
    const String* name = nullptr;
    const Namespace* ns = nullptr;
    Binding binding = kBindingNone;
    while (bindings.next(name, ns, binding)) {
        if (!name || !ns || ns->kind() != Namespace::kPublic || (ns->uri() && ns->uri()->length() > 0))
            continue;
        const BindingKind kind = bindingKind(binding);
        if (kind != kBindVar && !hasGetter(binding))
            continue;
        if (!(kind == kBindVar || kind == kBindGet || kind == kBindGetSet))
            continue;
        // An accessor overridden below its class comes once per level.
        if (seen.insert(name).second)
            names->push(const_cast<String*>(name)->toAtom());
    }
    if (!object->isDynamic())
        return names;
    for (int32_t index = object->nextNameIndex(0); index > 0; index = object->nextNameIndex(index)) {
        const Atom value = object->nextValue(index);
        if (atomIsObject(value) && !atomIsNull(value) && isFunctionObject(atomPointer<ScriptObject>(value)))
            continue;
        names->push(core()->atomToString(object->nextName(index))->toAtom());
    }
    return names;
}

void ExternalInterfaceClass::_addCallback(String* functionName, FunctionObject* closure, bool hasNullCallback)
{
    auto* caller = static_cast<PlayerToplevel*>(toplevel());
    caller->checkNull(functionName, "name");
    CorePlayer* player = playerOf(this);
    ExternalInterfaceGlobalData* bridge = ExternalInterfaceGlobalData::of(player);
    if (!bridge)
        return;
    bridge->addCallback(std::make_unique<ScriptCallback>(player, utf8Of(functionName),
                            caller->currentSecurityContext(), closure, hasNullCallback),
        caller);
}

String* ExternalInterfaceClass::_evalJS(String* expression)
{
    CorePlayer* player = playerOf(this);
    if (!player || player->abortFlag())
        return nullptr;
    auto* caller = static_cast<PlayerToplevel*>(toplevel());
    caller->checkNull(expression, "expression");
    ExternalInterfaceGlobalData* bridge = ExternalInterfaceGlobalData::of(player);
    if (!bridge)
        return nullptr;
    return stringOf(core(),
        bridge->evaluate(
            caller->currentSecurityContext(), utf8Of(expression), ScriptAccessPolicy { caller }));
}

String* ExternalInterfaceClass::_callOut(String* request)
{
    auto* caller = static_cast<PlayerToplevel*>(toplevel());
    caller->checkNull(request, "request");
    ExternalInterfaceGlobalData* bridge = ExternalInterfaceGlobalData::of(playerOf(this));
    if (!bridge)
        return nullptr;
    return stringOf(
        core(), bridge->callOut(caller->currentSecurityContext(), utf8Of(request), ScriptAccessPolicy {}));
}

String* ExternalInterfaceClass::_quotedStringFromString(String* str)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(str, "string");
    return quoted(core(), str, usesFullQuoting(this));
}

String* ExternalInterfaceClass::_quotedStringFromError(ErrorObject* error)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(error, "error");
    String* text = error->defaultStringValue();
    if (usesFullQuoting(this))
        return quoteJSONStyle(core(), text);
    return core()->concatStrings(
        core()->concatStrings(core()->internStringLatin1("\""), text), core()->internStringLatin1("\""));
}

String* ExternalInterfaceClass::quoteJSONStyle(TvmCore* core, String* text)
{
    return quoted(core, text, true);
}

} // namespace tvmplus
