// platform/api/webview/ExternalInterfaceClass.h
//
// ExternalInterfaceClass: the class object of vexa.external.ExternalInterface
// (static members only). Its natives report what hosts the player (nothing
// on this device: not available, no object id, no embedding control), send
// requests to the host page through the player's bridge after the script
// access checks, register callbacks, list an object's public data for the
// page-script form, and quote texts as page-script literals.
#pragma once

#include "gen/platform/ExternalInterface.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class ArrayObject;
class ErrorObject;
class FunctionObject;
class String;

class ExternalInterfaceClass final : public ClassClosure {
public:
    explicit ExternalInterfaceClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // --- Natives ------------------------------------------------------------

    bool getAvailable();
    // Null outside the primordial player, and null here, where no host
    // names the player's object.
    String* getObjectID();
    bool getActiveX();
    void _initJS();
    // The names of o's public variables and readable accessors in binding
    // order, then, when it is dynamic, of its dynamic properties that hold
    // no Function.
    ArrayObject* _getPropNames(Atom o);
    void _addCallback(String* functionName, FunctionObject* closure, bool hasNullCallback);
    String* _evalJS(String* expression);
    String* _callOut(String* request);
    // A page-script string literal of the text: every escape a JSON string
    // takes, the slash too, for content above version 24; only line ends
    // and quotation marks for older content.
    String* _quotedStringFromString(String* str);
    String* _quotedStringFromError(ErrorObject* error);

    // The full quoting: a JSON string literal with the slash escaped.
    static String* quoteJSONStyle(TvmCore* core, String* text);

    bool marshallExceptions()
    {
        return platformlib::ExternalInterfaceClassSlotsAccess<>(this).marshallExceptions();
    }

    platformlib::ExternalInterfaceClassSlots m_slots {};
};

} // namespace tvmplus
