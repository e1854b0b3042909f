// platform/linux/tests/childscript/HostChildBodies.cpp: the bodies of the
// unloading and policy-file tests' loaded movies and of the stream end
// test's movie (HostChild.decl), written as its compiled code would run:
// every call to the platform goes through the VM's dispatch.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/hostchild/HostBridgeParent.h"
#include "gen/hostchild/HostHoldChild.h"
#include "gen/hostchild/HostPolicyChild.h"
#include "gen/hostchild/HostRedirectParent.h"
#include "gen/hostchild/HostRemotingChild.h"
#include "gen/hostchild/HostSandboxRules.h"
#include "gen/hostchild/HostStreamEnd.h"
#include "gen/hostchild/HostUnloadChild.h"
#include "gen/hostchild/HostchildEntries.h"
#include "gen/platform/DisplayObject.h"
#include "gen/platform/DisplayObjectContainer.h"
#include "gen/platform/Event.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/Loader.h"
#include "gen/platform/LoaderInfo.h"
#include "gen/platform/NetConnection.h"
#include "gen/platform/NetMonitor.h"
#include "gen/platform/NetMonitorEvent.h"
#include "gen/platform/NetStream.h"
#include "gen/platform/Responder.h"
#include "gen/platform/Security.h"
#include "gen/platform/SharedObject.h"
#include "gen/platform/Timer.h"
#include "gen/platform/URLLoader.h"
#include "gen/platform/URLRequest.h"
#include "gen/platform/URLRequestHeader.h"
#include "gen/platform/URLStream.h"
#include "gen/platform/Video.h"
#include "net/access/SecurityContext.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/TimerObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/MethodEnv.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace tvmplus {

namespace {

// Interning hands back one shared string for the same text, so this suits the fixed names and
// labels in the code. Text built at run time goes through newStringLatin1 instead.
Atom text(ScriptObject* self, const char* value)
{
    return self->core()->internStringLatin1(value)->toAtom();
}

// target hears type with self's method of that name.
void listen(ScriptObject* target, ScriptObject* self, const char* type, const char* name)
{
    // The property read gives the method already bound to self, so the handler runs with self as
    // its receiver whichever object sends the event. The lookup is by public name at run time:
    // renaming a handler in the class means changing the string passed here too.
    const Atom listener
        = self->toplevel()->getPublicProperty(self->toAtom(), self->core()->internStringLatin1(name));
    callByDispatchId(target->toplevel(), target, platformlib::EventDispatcherDispatch::addEventListener,
        text(target, type), listener);
}

void trace(ScriptObject* self, const char* line)
{
    // The literal overload interns its line. The std::string overload makes a new string each
    // time, since lines built from results seldom repeat.
    const Atom value = text(self, line);
    PackageFunctions::trace(self->toplevel(), &value, 1);
}

void trace(ScriptObject* self, const std::string& line)
{
    const Atom value = self->core()->newStringLatin1(line.c_str())->toAtom();
    PackageFunctions::trace(self->toplevel(), &value, 1);
}

// A URLLoader of url whose completion and errors self's methods hear.
void loadHeard(ScriptObject* self, const std::string& url, const char* onComplete)
{
    // The class of self must have a public onError method as well as the one named by onComplete,
    // because both error events are sent to that fixed name.
    Toplevel* toplevel = self->toplevel();
    // Slot 0 of an argument array is the receiver and the count passed beside it leaves that slot
    // out, so a call without arguments still needs an array of one.
    Atom noArgs[1] = { kUndefinedAtom };
    auto* request = atomPointer<ScriptObject>(platformlib::URLRequest_new(toplevel, 0, noArgs));
    // Writes the request's field directly, where HostSandboxRules_construct goes through the url
    // setter.
    platformlib::URLRequestSlotsAccess<>(request).setM_url(self->core()->newStringLatin1(url.c_str()));
    auto* loader = atomPointer<ScriptObject>(platformlib::URLLoader_new<ClassClosure>(toplevel, 0, noArgs));
    // All three listeners are added before load, so no outcome of the load can come before someone
    // hears it.
    listen(loader, self, "complete", onComplete);
    listen(loader, self, "ioError", "onError");
    listen(loader, self, "securityError", "onError");
    callByDispatchId(toplevel, loader, platformlib::URLLoaderDispatch::load, request->toAtom());
}

std::string textOfAtom(Atom value)
{
    // Anything but a string gives empty text, so a missing code or a null value traces as a label
    // with nothing after it. Use shown where the kind of value matters.
    if (!atomIsString(value))
        return std::string();
    // The length is passed along with the pointer, so a zero byte inside the text doesn't cut it
    // short.
    StringUtf8Copy copy(atomPointer<String>(value));
    return std::string(copy.c_str(), size_t(copy.length()));
}

// The text a URLLoader's completion carries, without its line end.
std::string loadedText(ScriptObject* self, EventObject* event)
{
    // Works only for an event whose target has a public data property, as a URLLoader does. It
    // reads data by name and takes it as text; data of another kind would come back as an empty
    // string.
    Toplevel* toplevel = self->toplevel();
    const Atom target = callByDispatchId(toplevel, event, platformlib::EventDispatch::target_get);
    std::string text
        = textOfAtom(toplevel->getPublicProperty(target, self->core()->internStringLatin1("data")));
    // Strips line ends from the tail only: "a\nb\r\n" becomes "a\nb". HostRedirectParent_onTargets
    // relies on the inner ones staying, as it splits on them.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// A new Object of toplevel.
ScriptObject* plainObject(Toplevel* toplevel)
{
    // The Object class is taken from the given toplevel, so the new object belongs to that movie's
    // set of classes and not to another's.
    ClassClosure* type = toplevel->builtinClass(builtinlib::classes::Object);
    Atom argv[1] = { type->toAtom() };
    return atomPointer<ScriptObject>(type->construct(0, argv));
}

Atom member(Toplevel* toplevel, Atom object, const char* name)
{
    return toplevel->getPublicProperty(object, toplevel->core()->internStringLatin1(name));
}

void setMember(Toplevel* toplevel, Atom object, const char* name, Atom value)
{
    toplevel->setPublicProperty(object, toplevel->core()->internStringLatin1(name), value);
}

// object.name(args...), as a call by name.
Atom callMember(Toplevel* toplevel, Atom object, const char* name, std::initializer_list<Atom> args)
{
    // Room for the receiver and three arguments, which is the most that args may hold.
    Atom argv[4] = { object };
    int32_t argc = 0;
    // The count goes up before the store, which keeps the receiver in slot 0. For add with 2 and 3
    // the array becomes child, 2, 3 and argc ends at 2.
    for (Atom a : args)
        argv[++argc] = a;
    // The name is looked up in the public namespace only, so a member declared in another
    // namespace isn't found by it.
    const Multiname method(toplevel->core()->publicNamespace(), toplevel->core()->internStringLatin1(name));
    return atomPointer<ScriptObject>(object)->callProperty(&method, argc, argv);
}

// For code that has a toplevel but no script object of its own to trace through, as in the hello
// closure.
void traceIn(Toplevel* toplevel, const std::string& line)
{
    const Atom value = toplevel->core()->newStringLatin1(line.c_str())->toAtom();
    PackageFunctions::trace(toplevel, &value, 1);
}

// A value as the trace shows it: its text, or what kind it is.
std::string shown(Toplevel* toplevel, Atom value)
{
    // The order of the tests matters. Null and undefined must be sorted out before the conversion
    // to an integer, which would turn both into 0. What then isn't an object is shown as an int32,
    // so 5 gives "5", 2.7 gives "2" and true gives "1".
    if (atomIsString(value))
        return textOfAtom(value);
    if (atomIsNullOrUndefined(value))
        return value == kUndefinedAtom ? "undefined" : "null";
    if (!atomIsObject(value))
        return std::to_string(toplevel->core()->atomToInt32(value));
    return "object";
}

} // namespace

// public function HostBridgeParent()
void HostBridgeParent_construct(MovieClipObject* self, MethodEnv* env)
{
    // The base constructor runs before anything else touches the movie. The rest is a chain of
    // events: the text file names the child, onChildUrl loads it, onInit hands over the parent's
    // bridge, and onComplete starts the frame polling that uses the child's bridge.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    loadHeard(self, "bridge-child.txt", "onChildUrl");
}

// public function onChildUrl(e:Event):void
void HostBridgeParent_onChildUrl(MovieClipObject* self, EventObject* p_e, MethodEnv* env)
{
    Toplevel* toplevel = self->toplevel();
    // This plain object is what the child will see of the parent: a name and one callable
    // function, hello.
    ScriptObject* bridge = plainObject(toplevel);
    setMember(toplevel, bridge->toAtom(), "name", text(self, "parent"));
    // hello is a function written inside onChildUrl, so its closure is made from this method's
    // environment and a new activation, not looked up on the class as the listeners are.
    setMember(toplevel, bridge->toAtom(), "hello",
        newClosure(env, newActivationOf(env), hostchildlib::kClosure_HostBridgeParent_onChildUrl_hello)
            ->toAtom());
    Atom noArgs[1] = { kUndefinedAtom };
    auto* loader = atomPointer<ScriptObject>(platformlib::Loader_new<ClassClosure>(toplevel, 0, noArgs));
    auto* info = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, loader, platformlib::LoaderDispatch::contentLoaderInfo_get));
    // Kept in a slot because onInit, a later call, has to pass it on. It must be stored before
    // load starts.
    hostchildlib::HostBridgeParentSlotsAccess<>(self).setBridge(bridge->toAtom());
    // The two events do different work. init comes before complete, and the parent's bridge is set
    // at that earlier point; the child's bridge is looked for only after complete.
    listen(info, self, "init", "onInit");
    listen(info, self, "complete", "onComplete");
    listen(info, self, "ioError", "onError");
    listen(info, self, "securityError", "onError");
    callByDispatchId(toplevel, self, platformlib::DisplayObjectContainerDispatch::addChild, loader->toAtom());
    auto* request = atomPointer<ScriptObject>(platformlib::URLRequest_new(toplevel, 0, noArgs));
    platformlib::URLRequestSlotsAccess<>(request).setM_url(
        self->core()->newStringLatin1(loadedText(self, p_e).c_str()));
    callByDispatchId(toplevel, loader, platformlib::LoaderDispatch::load, request->toAtom());
}

// function hello(message:*):*
Atom HostBridgeParent_onChildUrl_hello(Atom, Atom p_message, MethodEnv* env)
{
    // A plain function rather than a method: the receiver is ignored and the toplevel comes from
    // the environment. That makes it the parent's toplevel even when the child is the caller.
    Toplevel* toplevel = env->toplevel();
    traceIn(toplevel, "HostBridgeParent hello from " + shown(toplevel, member(toplevel, p_message, "from")));
    // The answer is built from the parent's Object class, so a caller in another movie gets an
    // object, or some view of one, that didn't start in its own toplevel.
    ScriptObject* answer = plainObject(toplevel);
    setMember(toplevel, answer->toAtom(), "reply", toplevel->core()->internStringLatin1("welcome")->toAtom());
    return answer->toAtom();
}

// public function onInit(e:Event):void
void HostBridgeParent_onInit(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const Atom info = callByDispatchId(toplevel, p_e, platformlib::EventDispatch::target_get);
    callByDispatchId(toplevel, atomPointer<ScriptObject>(info),
        platformlib::LoaderInfoDispatch::parentSandboxBridge_set,
        hostchildlib::HostBridgeParentSlotsAccess<>(self).bridge());
}

// public function onComplete(e:Event):void
void HostBridgeParent_onComplete(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    // The slot doubles as a "still to do" mark for onFrame, which returns at once while it holds
    // no object. It is filled before the frame listener is added.
    hostchildlib::HostBridgeParentSlotsAccess<>(self).setChildInfo(
        callByDispatchId(self->toplevel(), p_e, platformlib::EventDispatch::target_get));
    listen(self, self, "enterFrame", "onFrame");
}

// public function onFrame(e:Event):void
void HostBridgeParent_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostchildlib::HostBridgeParentSlotsAccess<> slots(self);
    // Once the checks below have begun the slot is null, and every later frame ends here. The
    // listener itself is never taken off.
    const Atom info = slots.childInfo();
    if (!atomIsObject(info))
        return;
    Toplevel* toplevel = self->toplevel();
    const Atom child = callByDispatchId(
        toplevel, atomPointer<ScriptObject>(info), platformlib::LoaderInfoDispatch::childSandboxBridge_get);
    // The child may not have set its bridge yet. Returning with childInfo untouched makes the next
    // frame try again, with no limit on the number of tries.
    if (!atomIsObject(child))
        return;
    // Cleared before the calls into the child, so the checks run once even if one of them throws
    // out of this method.
    slots.setChildInfo(kNullObjectAtom);
    trace(self, "HostBridgeParent child name " + shown(toplevel, member(toplevel, child, "name")));
    // The name is written and then read back through the same bridge. The second trace shows what
    // the read gives, so it says "changed" only if the write took effect there.
    setMember(toplevel, child, "name", text(self, "changed"));
    trace(
        self, "HostBridgeParent child name after a set " + shown(toplevel, member(toplevel, child, "name")));
    trace(self,
        "HostBridgeParent add "
            + shown(toplevel, callMember(toplevel, child, "add", { intToAtom(2), intToAtom(3) })));
    // A script exception needs both halves: the VM's frame, opened before the C++ try, and the
    // catch. The frame is closed by endTry when the call returns and by beginCatch when it throws,
    // and each path must do its own before going on.
    ExceptionFrame frame;
    frame.beginTry(self->core(), ExceptionFrame::kInternalCatch);
    try {
        callMember(toplevel, child, "fail", {});
        frame.endTry();
        trace(self, "HostBridgeParent fail returned");
    } catch (const ScriptException& e) {
        frame.beginCatch();
        // An uncatchable exception isn't meant for script handlers, so it is passed on rather than
        // traced as the child's error.
        if (e.isUncatchable())
            throw;
        // The test is against this movie's own Error class. An error made from another toplevel's
        // Error class fails it, and so does a thrown value that is no Error at all; both are
        // traced as "another toplevel's value".
        const bool own = toplevel->builtinClass(builtinlib::classes::Error)->isInstance(e.atom());
        trace(self,
            std::string("HostBridgeParent caught ") + (own ? "its own Error" : "another toplevel's value")
                + " code " + shown(toplevel, member(toplevel, e.atom(), "code")));
    }
}

// public function onError(e:Event):void
void HostBridgeParent_onError(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    // One handler serves the address file and the child movie, for both I/O and security errors.
    // The line gives the event type and not which of the loads failed.
    const std::string type
        = textOfAtom(callByDispatchId(self->toplevel(), p_e, platformlib::EventDispatch::type_get));
    trace(self, "HostBridgeParent " + type);
}

// public function HostRedirectParent()
void HostRedirectParent_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    loadHeard(self, "redirect-targets.txt", "onTargets");
}

// public function onTargets(e:Event):void
void HostRedirectParent_onTargets(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const std::string targets = loadedText(self, p_e);
    // Walks the text line by line. With "a\n\nb", at runs 0, 2, 3, 5: the first pass loads "a",
    // the second finds an empty line and skips it, and the third finds no line end, so it takes
    // the rest, "b". Moving at before the empty check is what lets continue make progress.
    for (size_t at = 0; at < targets.size();) {
        size_t end = targets.find('\n', at);
        if (end == std::string::npos)
            end = targets.size();
        const std::string url = targets.substr(at, end - at);
        at = end + 1;
        if (url.empty())
            continue;
        // Each address gets a Loader of its own and none waits for another, so the traced lines
        // come in the order the loads finish, which need not be the order in the file.
        Atom noArgs[1] = { kUndefinedAtom };
        auto* loader = atomPointer<ScriptObject>(platformlib::Loader_new<ClassClosure>(toplevel, 0, noArgs));
        auto* info = atomPointer<ScriptObject>(
            callByDispatchId(toplevel, loader, platformlib::LoaderDispatch::contentLoaderInfo_get));
        listen(info, self, "complete", "onComplete");
        listen(info, self, "ioError", "onError");
        listen(info, self, "securityError", "onError");
        callByDispatchId(
            toplevel, self, platformlib::DisplayObjectContainerDispatch::addChild, loader->toAtom());
        auto* request = atomPointer<ScriptObject>(platformlib::URLRequest_new(toplevel, 0, noArgs));
        platformlib::URLRequestSlotsAccess<>(request).setM_url(self->core()->newStringLatin1(url.c_str()));
        callByDispatchId(toplevel, loader, platformlib::LoaderDispatch::load, request->toAtom());
    }
}

// public function onComplete(e:Event):void
void HostRedirectParent_onComplete(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    auto* info
        = atomPointer<ScriptObject>(callByDispatchId(toplevel, p_e, platformlib::EventDispatch::target_get));
    // Only the true atom counts as "true"; any other result reads "false". The three getters
    // called for this line are outside the exception frame, so an error from one of them leaves
    // the method.
    auto flag = [&](int id) { return callByDispatchId(toplevel, info, id) == kTrueAtom ? "true" : "false"; };
    std::string line = "HostRedirectParent "
        + shown(toplevel, callByDispatchId(toplevel, info, platformlib::LoaderInfoDispatch::url_get))
        + " inaccessible " + flag(platformlib::LoaderInfoDispatch::isURLInaccessible_get) + " sameDomain "
        + flag(platformlib::LoaderInfoDispatch::sameDomain_get) + " content ";
    // Reading content can be refused with a script error, and that is a result to report here.
    // Either way one line is traced, ending in "read" or in the error's id.
    ExceptionFrame frame;
    frame.beginTry(self->core(), ExceptionFrame::kInternalCatch);
    try {
        callByDispatchId(toplevel, info, platformlib::LoaderInfoDispatch::content_get);
        frame.endTry();
        line += "read";
    } catch (const ScriptException& e) {
        frame.beginCatch();
        if (e.isUncatchable())
            throw;
        line += shown(toplevel, member(toplevel, e.atom(), "errorID"));
    }
    trace(self, line);
}

// public function onError(e:Event):void
void HostRedirectParent_onError(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    const std::string type
        = textOfAtom(callByDispatchId(self->toplevel(), p_e, platformlib::EventDispatch::type_get));
    trace(self, "HostRedirectParent " + type);
}

namespace {

// "" when work ran through, else the id of the error it raised.
std::string errorOf(ScriptObject* self, const std::function<void()>& work)
{
    // Turns a call that may throw into a value that can be traced. An error whose errorID is
    // undefined gives "undefined" and an id of 0 gives "0", so neither is mistaken for the empty
    // string that means success.
    Toplevel* toplevel = self->toplevel();
    ExceptionFrame frame;
    frame.beginTry(self->core(), ExceptionFrame::kInternalCatch);
    try {
        work();
        frame.endTry();
        return std::string();
    } catch (const ScriptException& e) {
        frame.beginCatch();
        if (e.isUncatchable())
            throw;
        return shown(toplevel, member(toplevel, e.atom(), "errorID"));
    }
}

} // namespace

// public function HostSandboxRules()
void HostSandboxRules_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    // One request to try. header and value go together: value is read only when header is set.
    // body comes last with a default, so the rows without one can leave it out.
    struct Sent {
        const char* path;
        const char* contentType; // null: none set
        const char* header; // null: no header
        const char* value;
        const char* body = nullptr; // posted when given
    };
    const Sent sends[] = {
        { "sent/accept", nullptr, "Accept", "text/plain" },
        { "sent/json", "application/json", nullptr, nullptr },
        { "sent/injected", nullptr, "Accept", "text/plain\r\nX-Custom: 1" },
        // A body that may hold a file, sent by code no user's action ran.
        { "sent/upload", "multipart/form-data; boundary=x", nullptr, nullptr, "a=1" },
    };
    for (const Sent& sent : sends) {
        Atom noArgs[1] = { kUndefinedAtom };
        auto* request = atomPointer<ScriptObject>(platformlib::URLRequest_new(toplevel, 0, noArgs));
        // Goes through the public setters, as a script would, where the loading helpers write the
        // url field directly. These setters run outside errorOf, so an error raised by one of them
        // would end the constructor.
        callByDispatchId(toplevel, request, platformlib::URLRequestDispatch::url_set, text(self, sent.path));
        if (sent.contentType)
            callByDispatchId(toplevel, request, platformlib::URLRequestDispatch::contentType_set,
                text(self, sent.contentType));
        // Only a row with a body changes the method; the others keep URLRequest's default, GET.
        if (sent.body) {
            callByDispatchId(
                toplevel, request, platformlib::URLRequestDispatch::method_set, text(self, "POST"));
            callByDispatchId(
                toplevel, request, platformlib::URLRequestDispatch::data_set, text(self, sent.body));
        }
        if (sent.header) {
            // requestHeaders takes an array, so even a single header is wrapped in one. In args
            // the first slot is the receiver, and the count of 2 covers the name and value.
            ArrayObject* list = arrayClassOf(toplevel)->newArray(0);
            Atom args[3] = { kUndefinedAtom, text(self, sent.header), text(self, sent.value) };
            list->push(platformlib::URLRequestHeader_new(toplevel, 2, args));
            callByDispatchId(
                toplevel, request, platformlib::URLRequestDispatch::requestHeaders_set, list->toAtom());
        }
        // sendToURL reports no response, so "sent" means only that the call raised no error. It
        // doesn't say that the request arrived or was accepted.
        const std::string error = errorOf(self, [&] { PackageFunctions::sendToURL(toplevel, request); });
        trace(self, std::string("HostSandboxRules ") + sent.path + " " + (error.empty() ? "sent" : error));
    }
    // exactSettings is a static property, so the class object itself is the receiver. The same
    // holds for SharedObject and getLocal below.
    ScriptObject* security = platformlib::Security_class<ClassClosure>(toplevel);
    const auto setExact = [&](Atom value) {
        const std::string error = errorOf(self, [&] {
            callByDispatchId(
                toplevel, security, platformlib::SecurityDispatch::class_exactSettings_set, value);
        });
        trace(self, "HostSandboxRules exactSettings " + (error.empty() ? std::string("set") : error));
    };
    // The order is the point of these three steps: set the rule, open a shared object under it,
    // then try to change it. Each result is traced by itself, so an error in one doesn't stop the
    // next.
    setExact(kTrueAtom);
    ScriptObject* shared = platformlib::SharedObject_class<ClassClosure>(toplevel);
    const std::string opened = errorOf(self, [&] {
        callByDispatchId(toplevel, shared, platformlib::SharedObjectDispatch::class_getLocal,
            text(self, "rules"), text(self, "/"));
    });
    trace(self, "HostSandboxRules getLocal " + (opened.empty() ? std::string("opened") : opened));
    // Runs after getLocal, so its line shows whether the setting can still change once local
    // storage has been asked for.
    setExact(kFalseAtom);
}

// public function HostPolicyChild()
void HostPolicyChild_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // The context may be null, which is traced as "none". The cast is unchecked and holds only
    // because this movie runs under a PlayerToplevel.
    SecurityContext* context = static_cast<PlayerToplevel*>(self->toplevel())->currentSecurityContext();
    trace(
        self, std::string("HostPolicyChild sandboxType ") + (context ? context->sandboxTypeName() : "none"));
    loadHeard(self, "target.txt", "onTarget");
}

// public function onTarget(e:Event):void
void HostPolicyChild_onTarget(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    // Second step of the chain: target.txt holds an address, and that address is loaded in turn
    // with onData as its handler. Both loads report failures to the same onError.
    loadHeard(self, loadedText(self, p_e), "onData");
}

// public function onData(e:Event):void
void HostPolicyChild_onData(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    trace(self, "HostPolicyChild data " + loadedText(self, p_e));
}

// public function onError(e:Event):void
void HostPolicyChild_onError(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const std::string type
        = textOfAtom(callByDispatchId(toplevel, p_e, platformlib::EventDispatch::type_get));
    // The id is read by name because the handler is declared for a plain Event, while errorID
    // belongs to the error events. An undefined id would be traced as 0.
    const Atom id = toplevel->getPublicProperty(p_e->toAtom(), self->core()->internStringLatin1("errorID"));
    trace(self, "HostPolicyChild " + type + " " + std::to_string(self->core()->atomToInt32(id)));
}

// public function HostRemotingChild()
void HostRemotingChild_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    SecurityContext* context = static_cast<PlayerToplevel*>(self->toplevel())->currentSecurityContext();
    trace(self,
        std::string("HostRemotingChild sandboxType ") + (context ? context->sandboxTypeName() : "none"));
    // The address of the remoting service comes from a text file beside the movie, so the
    // connection is made only when onTarget runs.
    loadHeard(self, "target.txt", "onTarget");
}

// public function onTarget(e:Event):void
void HostRemotingChild_onTarget(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    Atom noArgs[1] = { kUndefinedAtom };
    auto* connection
        = atomPointer<ScriptObject>(platformlib::NetConnection_new<ClassClosure>(toplevel, 0, noArgs));
    // The slot keeps the connection reachable after this method returns, while its answer is still
    // to come.
    hostchildlib::HostRemotingChildSlotsAccess<>(self).setConnection(connection->toAtom());
    listen(connection, self, "netStatus", "onStatus");
    listen(connection, self, "securityError", "onError");
    // Set before connect, since a NetConnection refuses a change of encoding once it is connected.
    callByDispatchId(
        toplevel, connection, platformlib::NetConnectionDispatch::objectEncoding_set, intToAtom(0));
    callByDispatchId(toplevel, connection, platformlib::NetConnectionDispatch::connect,
        self->core()->newStringLatin1(loadedText(self, p_e).c_str())->toAtom());
    // The responder gets a result handler and no status handler, hence the count of 1. A call that
    // fails therefore doesn't reach onEcho.
    Atom echoArgs[2] = { kUndefinedAtom,
        toplevel->getPublicProperty(self->toAtom(), self->core()->internStringLatin1("onEcho")) };
    // Called straight after connect, without waiting for a netStatus event. The string sent is
    // expected back in onEcho, which traces whatever text arrives.
    callByDispatchId(toplevel, connection, platformlib::NetConnectionDispatch::call, text(self, "echo"),
        platformlib::Responder_new<ClassClosure>(toplevel, 1, echoArgs), text(self, "cone"));
}

// public function onEcho(value:Object):void
void HostRemotingChild_onEcho(MovieClipObject* self, Atom value, MethodEnv*)
{
    trace(self, "HostRemotingChild echo " + textOfAtom(value));
}

// public function onStatus(e:Event):void
void HostRemotingChild_onStatus(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const Atom info = member(toplevel, p_e->toAtom(), "info");
    // A status event without an info object leaves code undefined, and the line then ends after
    // "status" instead of the handler throwing.
    const Atom code = atomIsObject(info) ? member(toplevel, info, "code") : kUndefinedAtom;
    trace(self, "HostRemotingChild status " + textOfAtom(code));
}

// public function onError(e:Event):void
void HostRemotingChild_onError(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const std::string type
        = textOfAtom(callByDispatchId(toplevel, p_e, platformlib::EventDispatch::type_get));
    const Atom id = member(toplevel, p_e->toAtom(), "errorID");
    trace(self, "HostRemotingChild " + type + " " + std::to_string(self->core()->atomToInt32(id)));
}

// public function HostHoldChild()
void HostHoldChild_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    Atom noArgs[1] = { kUndefinedAtom };
    // Builds a separate request for each load, so the two share no state.
    auto requestOf = [&](const char* url) {
        auto* request = atomPointer<ScriptObject>(platformlib::URLRequest_new(toplevel, 0, noArgs));
        platformlib::URLRequestSlotsAccess<>(request).setM_url(self->core()->internStringLatin1(url));
        return request->toAtom();
    };
    auto* stream = atomPointer<ScriptObject>(platformlib::URLStream_new<ClassClosure>(toplevel, 0, noArgs));
    auto* loader = atomPointer<ScriptObject>(platformlib::Loader_new<ClassClosure>(toplevel, 0, noArgs));
    // The slots are filled before the movie can reach the stage, because onAdded reads both of
    // them.
    hostchildlib::HostHoldChildSlotsAccess<> fields(self);
    fields.setStream(stream->toAtom());
    fields.setLoader(loader->toAtom());
    listen(stream, self, "progress", "onStreamProgress");
    auto* info = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, loader, platformlib::LoaderDispatch::contentLoaderInfo_get));
    listen(info, self, "progress", "onLoaderProgress");
    listen(self, self, "addedToStage", "onAdded");
    // Listeners are in place on both objects before either load starts, so the first progress of
    // each is traced. The null passed to the Loader is its optional context argument.
    callByDispatchId(toplevel, stream, platformlib::URLStreamDispatch::load, requestOf("hold"));
    callByDispatchId(
        toplevel, loader, platformlib::LoaderDispatch::load, requestOf("hold-image"), kNullObjectAtom);
}

// public function onAdded(e:Event):void
void HostHoldChild_onAdded(MovieClipObject* self, EventObject*, MethodEnv*)
{
    // Both stay reachable after the movie is unloaded (its LoaderInfo, which
    // the loading movie's Loader keeps, holds their close methods as
    // listeners), so only the unload itself can end their loads.
    Toplevel* toplevel = self->toplevel();
    hostchildlib::HostHoldChildSlotsAccess<> fields(self);
    auto* own = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, self, platformlib::DisplayObjectDispatch::loaderInfo_get));
    // Here the stream is the listening object, so the closure stored in the LoaderInfo is the
    // stream's own close, bound to it, and that binding is the reference that keeps it alive.
    // "keep" isn't an event the player sends, so close doesn't run because of this listener.
    listen(own, atomPointer<ScriptObject>(fields.stream()), "keep", "close");
    listen(own, atomPointer<ScriptObject>(fields.loader()), "keep", "close");
}

// public function onStreamProgress(e:Event):void
void HostHoldChild_onStreamProgress(MovieClipObject* self, EventObject*, MethodEnv*)
{
    trace(self, "HostHoldChild stream progress");
}

// public function onLoaderProgress(e:Event):void
void HostHoldChild_onLoaderProgress(MovieClipObject* self, EventObject*, MethodEnv*)
{
    trace(self, "HostHoldChild loader progress");
}

// public function HostUnloadChild()
void HostUnloadChild_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    // A delay of 1 millisecond and a repeat count of 0, which for a Timer means no end. No method
    // of this class stops it, so ticks go on until something outside the movie ends them.
    Atom argv[3] = { kNullObjectAtom, intToAtom(1), intToAtom(0) };
    auto* timer = atomPointer<TimerObject>(platformlib::Timer_new<ClassClosure>(toplevel, 2, argv));
    hostchildlib::HostUnloadChildSlotsAccess<>(self).setTimer(timer);
    listen(timer, self, "timer", "onTick");
    callByDispatchId(toplevel, timer, platformlib::TimerDispatch::start);
    // A display object has no stage until it is on the display list, so the stage listener has to
    // wait for this event.
    listen(self, self, "addedToStage", "onAdded");
}

// public function onTick(e:Event):void
void HostUnloadChild_onTick(MovieClipObject* self, EventObject*, MethodEnv*)
{
    trace(self, "HostUnloadChild tick");
}

// public function onAdded(e:Event):void
void HostUnloadChild_onAdded(MovieClipObject* self, EventObject*, MethodEnv*)
{
    auto* stage = atomPointer<ScriptObject>(
        callByDispatchId(self->toplevel(), self, platformlib::DisplayObjectDispatch::stage_get));
    // The listener sits on the stage, which isn't part of this movie and stays when the movie is
    // removed. A "stage frame" line after the unload would mean that the listener was still being
    // called.
    listen(stage, self, "enterFrame", "onStageFrame");
}

// public function onStageFrame(e:Event):void
void HostUnloadChild_onStageFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    trace(self, "HostUnloadChild stage frame");
}

// --- HostStreamEnd --------------------------------------------------------------------

namespace {

// The values stay on the stack, where the collector sees them.
void traceValues(ScriptObject* self, std::initializer_list<Atom> values)
{
    // Passes the values as separate arguments of one trace call, which prints them in script form
    // with a space between. Unlike shown, it doesn't turn a boolean into a number.
    PackageFunctions::trace(self->toplevel(), values.begin(), uint32_t(values.size()));
}

Atom memberOf(ScriptObject* self, Atom object, const char* name)
{
    // A null, undefined or plain value gives undefined instead of a script error, so calls can be
    // chained: an event without info ends up tracing undefined for its code.
    return atomIsObject(object) ? member(self->toplevel(), object, name) : kUndefinedAtom;
}

ScriptObject* objectOf(Atom value)
{
    return atomIsObject(value) ? atomPointer<ScriptObject>(value) : nullptr;
}

} // namespace

// public function HostStreamEnd()
void HostStreamEnd_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    hostchildlib::HostStreamEndSlotsAccess<> slots(self);
    Atom noArgs[1] = { kUndefinedAtom };
    // The monitor and its listener come before the NetStream because the stream is announced while
    // it is being constructed. Made any later, the monitor would miss it and the announced slot
    // would stay unset.
    const Atom monitor = platformlib::NetMonitor_new<ClassClosure>(toplevel, 0, noArgs);
    slots.setMonitor(monitor);
    listen(objectOf(monitor), self, "netStreamCreate", "onStreamCreate");
    const Atom local = platformlib::NetConnection_new<ClassClosure>(toplevel, 0, noArgs);
    // Connecting to null sets up a connection without a server, which a NetStream needs before it
    // can play a file by its address.
    callByDispatchId(toplevel, objectOf(local), platformlib::NetConnectionDispatch::connect, kNullObjectAtom);
    Atom streamArgs[2] = { kUndefinedAtom, local };
    const Atom stream = platformlib::NetStream_new<ClassClosure>(toplevel, 1, streamArgs);
    slots.setStream(stream);
    // Runs right after the constructor returns, with no frame in between, so it is true only if
    // onStreamCreate has already run and stored this very object.
    traceValues(self,
        { text(self, "HostStreamEnd announced the same stream"),
            slots.announced() == stream ? kTrueAtom : kFalseAtom });
    ScriptObject* streamObject = objectOf(stream);
    listen(streamObject, self, "netStatus", "onStreamStatus");
    listen(streamObject, self, "mediaTypeData", "onData");
    // The stream calls its data callbacks by name on the client object. Making the movie the
    // client is what lets onPlayStatus be called, as no listener is added for it.
    callByDispatchId(toplevel, streamObject, platformlib::NetStreamDispatch::client_set, self->toAtom());
    Atom videoArgs[3] = { kUndefinedAtom, intToAtom(160), intToAtom(120) };
    const Atom video = platformlib::Video_new<ClassClosure>(toplevel, 2, videoArgs);
    slots.setVideo(video);
    callByDispatchId(toplevel, objectOf(video), platformlib::DisplayObjectDispatch::x_set, intToAtom(10));
    callByDispatchId(toplevel, objectOf(video), platformlib::DisplayObjectDispatch::y_set, intToAtom(10));
    callByDispatchId(toplevel, self, platformlib::DisplayObjectContainerDispatch::addChild, video);
    // The picture is attached and the frame listener added before play, which comes last so that
    // no status, data or size change is missed.
    callByDispatchId(toplevel, objectOf(video), platformlib::VideoDispatch::attachNetStream, stream);
    listen(self, self, "enterFrame", "onFrame");
    callByDispatchId(toplevel, streamObject, platformlib::NetStreamDispatch::play, text(self, "clip.vqv"));
}

// public function onStreamCreate(e:Event):void
void HostStreamEnd_onStreamCreate(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    // Runs inside the construction of the NetStream, before HostStreamEnd_construct has stored the
    // stream in its slot. That is why it takes the stream from the event and keeps it in a slot of
    // its own.
    const Atom created = callByDispatchId(toplevel, e, platformlib::NetMonitorEventDispatch::netStream_get);
    if (!atomIsObject(created))
        return;
    hostchildlib::HostStreamEndSlotsAccess<>(self).setAnnounced(created);
    traceValues(self,
        { text(self, "HostStreamEnd announced, hardware decoder"),
            callByDispatchId(
                toplevel, objectOf(created), platformlib::NetStreamDispatch::useHardwareDecoder_get) });
}

// public function onStreamStatus(e:Event):void
void HostStreamEnd_onStreamStatus(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom info = memberOf(self, e->toAtom(), "info");
    traceValues(self, { text(self, "HostStreamEnd status"), memberOf(self, info, "code") });
}

// public function onPlayStatus(info:Object):void
void HostStreamEnd_onPlayStatus(MovieClipObject* self, Atom info, MethodEnv*)
{
    // Called by the stream with the info object itself, not with an event, so code and from are
    // read one level higher than in onStreamStatus.
    traceValues(self,
        { text(self, "HostStreamEnd onPlayStatus"), memberOf(self, info, "code"),
            memberOf(self, info, "from") });
}

// public function onData(e:Event):void
void HostStreamEnd_onData(MovieClipObject* self, EventObject* e, MethodEnv*)
{
    const Atom info = memberOf(self, e->toAtom(), "info");
    traceValues(self, { text(self, "HostStreamEnd data"), memberOf(self, info, "handler") });
}

// public function onFrame(e:Event):void
void HostStreamEnd_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    hostchildlib::HostStreamEndSlotsAccess<> slots(self);
    ScriptObject* video = objectOf(slots.video());
    // Once the size has been traced, sized makes each later frame return here, as the frame
    // listener stays on.
    if (slots.sized() || !video)
        return;
    const Atom width = callByDispatchId(toplevel, video, platformlib::VideoDispatch::videoWidth_get);
    // videoWidth is the width of the decoded picture, not the 160 given to the Video's
    // constructor, and is 0 until the stream's size is known. If the first two frames give 0 and
    // the third gives 320, the first two return here and the third traces the size.
    if (width == intToAtom(0))
        return;
    slots.setSized(true);
    traceValues(self,
        { text(self, "HostStreamEnd video size"), width,
            callByDispatchId(toplevel, video, platformlib::VideoDispatch::videoHeight_get) });
}

} // namespace tvmplus
