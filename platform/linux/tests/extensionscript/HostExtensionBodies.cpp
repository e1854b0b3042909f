// platform/linux/tests/extensionscript/HostExtensionBodies.cpp: the bodies
// of the extension-status movie's script (HostExtension.decl), written as
// its compiled code would run, and the native side of the extension it
// calls: plain C over the call interface, whose one function sends a
// status event from a thread of its own.
#include "gen/hostextension/HostExtensionStatus.h"
#include "gen/hostextension/HostextensionEntries.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/ExtensionContext.h"
#include "platform/linux/tests/extensionscript/HostExtensionSymbols.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <thread>

namespace {

// sendFromWorker(): a worker thread sends "Worker.Sent" "status" and is
// joined before the call returns; the event reaches script on the player's
// thread afterwards. Answers what the send returned.
VREObject sendFromWorker(VREContext ctx, void*, uint32_t, VREObject[])
{
    VREResult sent = VRE_ILLEGAL_STATE;
    std::thread worker([ctx, &sent] {
        sent = vreDispatchStatusEvent(
            ctx, reinterpret_cast<const uint8_t*>("Worker.Sent"), reinterpret_cast<const uint8_t*>("status"));
    });
    worker.join();
    VREObject result = nullptr;
    vreNewInt32(int32_t(sent), &result);
    return result;
}

const VRENamedFunction kStatusFunctions[] = {
    { reinterpret_cast<const uint8_t*>("sendFromWorker"), nullptr, sendFromWorker },
};

void statusContext(void*, const uint8_t*, VREContext, uint32_t* count, const VRENamedFunction** functions)
{
    *count = 1;
    *functions = kStatusFunctions;
}

void statusContextFinalizer(VREContext)
{
}

} // namespace

extern "C" {

void HostStatusInitializer(void** data, VREContextInitializer* init, VREContextFinalizer* fin)
{
    *data = nullptr;
    *init = statusContext;
    *fin = statusContextFinalizer;
}

void HostStatusFinalizer(void*)
{
}

const VREStaticSymbol hostExtensionSymbols[] = {
    { "HostStatusInitializer", reinterpret_cast<void (*)()>(&HostStatusInitializer) },
    { "HostStatusFinalizer", reinterpret_cast<void (*)()>(&HostStatusFinalizer) },
    { nullptr, nullptr },
};
}

namespace tvmplus {

namespace {

constexpr const char* kStatusExtension = "parlour.status";

// The values stay on the stack, where the collector sees them.
void trace(ScriptObject* self, std::initializer_list<Atom> values)
{
    PackageFunctions::trace(self->toplevel(), values.begin(), uint32_t(values.size()));
}

Atom text(ScriptObject* self, const char* value)
{
    return self->core()->internStringLatin1(value)->toAtom();
}

Atom property(ScriptObject* self, Atom object, const char* name)
{
    return self->toplevel()->getPublicProperty(object, self->core()->internStringLatin1(name));
}

} // namespace

// public function HostExtensionStatus()
void HostExtensionStatus_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    ScriptObject* contexts = platformlib::ExtensionContext_class<ClassClosure>(toplevel);
    const Atom context = callByDispatchId(toplevel, contexts,
        platformlib::ExtensionContextDispatch::class_createExtensionContext, text(self, kStatusExtension),
        text(self, ""));
    trace(self,
        { text(self, "context"), context == kNullObjectAtom ? text(self, "none") : text(self, "made") });
    if (context == kNullObjectAtom)
        return;
    toplevel->setPublicProperty(self->toAtom(), self->core()->internStringLatin1("context"), context);
    callByDispatchId(toplevel, atomPointer<ScriptObject>(context),
        platformlib::EventDispatcherDispatch::addEventListener, text(self, "status"),
        property(self, self->toAtom(), "onStatus"));
    const Atom sent = callByDispatchId(toplevel, atomPointer<ScriptObject>(context),
        platformlib::ExtensionContextDispatch::call, text(self, "sendFromWorker"));
    trace(self, { text(self, "sent"), sent });
}

// public function onStatus(e:Event):void
void HostExtensionStatus_onStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    trace(self,
        { text(self, "status"), property(self, e->toAtom(), "code"), property(self, e->toAtom(), "level") });
    const Atom context = property(self, self->toAtom(), "context");
    callByDispatchId(
        self->toplevel(), atomPointer<ScriptObject>(context), platformlib::ExtensionContextDispatch::dispose);
}

} // namespace tvmplus
