// platform/api/ApplicationObject.cpp
#include "platform/api/ApplicationObject.h"
#include "platform/api/MenuObject.h"
#include "platform/api/WindowObject.h"
#include "platform/api/files/FileObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/Event.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/InvokeEvent.h"
#include "gen/platform/InvokeReplay.h"
#include "gen/platform/NativeApplication.h"
#include "gen/platform/Security.h"
#include "gen/platform/Timer.h"
#include "net/access/SecurityContext.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/ApplicationHooks.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerCompatibilityFlags.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/builtins/xml/E4XNode.h"
#include "runtime/builtins/xml/E4XNodeKind.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CodeContext.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/workers/Aggregate.h"
#include "runtime/workers/WorkerIsolate.h"

#include <chrono>
#include <vector>

namespace tvmplus {

namespace applicationobject {

// Goes with an ArgumentError in two places: knownFileType, for an extension the descriptor does
// not declare, and setIdleThreshold, for a value out of range.
constexpr int32_t kInvalidParameter = 2004;
constexpr int32_t kNullParameter = 2007;
constexpr int32_t kNotAcceptedValue = 2008;
constexpr int32_t kApplicationSandboxOnly = 3205;
constexpr uint32_t kErrorClass = 17; // builtin Error
constexpr uint32_t kSecurityErrorClass = 22; // builtin SecurityError
// The idle thresholds are in seconds. startPresenceTimer and the presence check multiply them by
// 1000 for the timer, and the largest one, 86400 * 1000, still fits an int32_t.
constexpr int32_t kIdleThresholdDefault = 300;
constexpr int32_t kIdleThresholdMin = 5;
constexpr int32_t kIdleThresholdMax = 86400;
// While the user is reported idle the presence check runs this often.
constexpr int32_t kIdlePollMs = 500;
// The player bit of content that names its shared objects under its
// application id (levels 17 and later).
constexpr int32_t kApplicationQualifiedNamesBit = 44;
// The last part is the same number as kRuntimePatchLevel. Both are handed to setApplicationObjects
// together, in ApplicationObject::of and in _createSingleton, so a change to one has to be made to
// the other.
constexpr const char* kRuntimeVersion = "32.0.0.89";
constexpr int32_t kRuntimePatchLevel = 89;
// The error an application question without an application id reports.
constexpr int32_t kIllegalOperationError = 2044;

// A null type matches nothing, so callers can pass an event type or a sandbox type without testing
// it first.
bool isType(String* type, const char* name)
{
    return type && type->equalsLatin1(name);
}

// Raises SecurityError 3205 unless the current security context is the application sandbox. Having
// no current context counts as being outside it.
void requireApplicationSandbox(ScriptObject* object)
{
    auto* toplevel = static_cast<PlayerToplevel*>(object->toplevel());
    SecurityContext* context = toplevel->currentSecurityContext();
    if (!context || !context->isApplicationSandbox())
        toplevel->raiseBuiltinError(kSecurityErrorClass, kApplicationSandboxOnly);
}

// Makes an Event from its type alone, so it has the constructor's defaults and neither bubbles nor
// can be cancelled. The argument count of 1 leaves out argv[0], the receiver's slot. The presence
// check and the network timer send their events through here.
void dispatchPlainEvent(ScriptObject* target, const char* type)
{
    Toplevel* toplevel = target->toplevel();
    Atom argv[2] = { kNullObjectAtom, target->core()->internStringLatin1(type)->toAtom() };
    const Atom event = platformlib::Event_new(toplevel, 1, argv);
    callByDispatchId(toplevel, target, platformlib::EventDispatcherDispatch::dispatchEvent, event);
}

// Every network change restarts the wait; the event follows the last.
constexpr int32_t kNetworkChangeDelayMs = 2000;

// One shell serves all application objects. It is null until setShell is called, and each use here
// tests for that first.
ApplicationShell* g_shell = nullptr;

// Seconds since 1970, in milliseconds' steps.
double nowSeconds()
{
    // Dividing whole milliseconds by 1000.0 keeps the fraction: 1700000000250 ms becomes
    // 1700000000.25. This is wall-clock time, so differences between two readings follow changes
    // to the system clock.
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(since).count()) / 1000;
}

// The input dispatch's note of a mouse, key, touch or gesture event.
void recordUserInput(TvmCore* core)
{
    PlayerTvmCore* player = PlayerTvmCore::of(core);
    // A binding that has no application object yet is left alone: user input does not cause one to
    // be made.
    if (ScriptObject* application = player ? player->getApplicationRootObject() : nullptr)
        static_cast<ApplicationObject*>(application)->setLastUserInputTime(nowSeconds());
}

// The two event types that are queued for replay. NativeApplication_dispatchEvent queues by this
// test and addEventListener starts a replay by it, so both have to go on using the same one.
bool isInvokeType(String* type)
{
    return isType(type, "invoke") || isType(type, "browserInvoke");
}

// The application object of player's binding; none is made here.
ApplicationObject* applicationOf(CorePlayer* player)
{
    // Null at any step of the chain (player, binding, core, application object) gives null. The
    // hooks below rely on that to do nothing for a player without an application object, whereas
    // ApplicationObject::of would create one.
    CorePlayer::VMBinding* binding = player ? player->vmBinding() : nullptr;
    PlayerTvmCore* core = binding ? PlayerTvmCore::of(binding->vmCore()) : nullptr;
    return core ? static_cast<ApplicationObject*>(core->getApplicationRootObject()) : nullptr;
}

// The main display list shows the initial window, the device's only one.
// Its platform window comes forward when it becomes active; the device
// has nothing to tell a window that resigns.
void windowActivated(CorePlayer* player, DisplayList* list, bool active)
{
    // Three things end this early: the window is resigning, the player has no application object,
    // or the list is not the main display list.
    ApplicationObject* application = applicationOf(player);
    if (!active || !application || list != player->mainDisplayList())
        return;
    if (WindowObject* window = application->initialWindow())
        window->activatePlatformWindow();
}

std::string declaredDisplayMode(CorePlayer* player)
{
    // An empty string stands for "nothing declared" in all three cases: no shell, no application
    // object, or a shell that has no mode to give.
    if (!g_shell || !applicationOf(player))
        return {};
    return g_shell->declaredDisplayMode().value_or(std::string());
}

// The device's network changed: the application hears it once a burst
// is over.
void networkChanged(CorePlayer* player)
{
    if (ApplicationObject* application = applicationOf(player))
        application->networkChanged();
}

// The root's first frame is placed. This platform has no window-side
// delegate to tell "complete": the player dispatches the launch's events.
void launchComplete(CorePlayer* player, ScriptObject*)
{
    if (applicationOf(player))
        player->dispatchLaunchInvoke();
}

// The runtime's own package extension names no file type of the
// application's.
constexpr const char* kPackageExtension = "zarn";

// The element children of node with this local name in the namespace uri.
std::vector<E4XNode*> elementsNamed(E4XNode* node, Namespace* publicNamespace, String* uri, const char* local)
{
    // Looks at direct children only and keeps document order, so callers that take the first entry
    // get the first one written in the descriptor. A null node gives an empty list.
    std::vector<E4XNode*> out;
    for (uint32_t i = 0, n = node ? node->numChildren() : 0; i < n; ++i) {
        E4XNode* child = node->getChildAt(i);
        Multiname name;
        if (!child || child->getKind() != kE4XElement || !child->getName(name, publicNamespace))
            continue;
        // The local name alone is not enough: an element called "fileType" in a namespace other
        // than the given uri is passed over.
        Namespace* ns = name.singleNamespace();
        if (name.name() && name.name()->equalsLatin1(local) && ns && String::equalsNullable(ns->uri(), uri))
            out.push_back(child);
    }
    return out;
}

// The text an element holds (its text and character-data children).
String* textOf(TvmCore* core, E4XNode* element)
{
    // Joins the direct text and character-data children in order: an element holding "a", then a
    // CDATA section with "b", gives "ab". Text inside nested elements is not included, and a null
    // element gives the empty string.
    String* text = core->emptyString();
    for (uint32_t i = 0, n = element ? element->numChildren() : 0; i < n; ++i) {
        E4XNode* child = element->getChildAt(i);
        if (child && (child->getKind() == kE4XText || child->getKind() == kE4XCData) && child->getValue())
            text = core->concatStrings(text, child->getValue());
    }
    return text;
}

// The namespace of the descriptor's root, in which its entries count.
String* namespaceUriOf(XMLObject* descriptor)
{
    // Null means that there is no descriptor, that its root has no name, or that the name has no
    // single namespace. fileTypeFor then finds no file type at all.
    Multiname rootName;
    if (!descriptor || !descriptor->node()
        || !descriptor->node()->getName(rootName, descriptor->publicNamespace())
        || !rootName.singleNamespace())
        return nullptr;
    return rootName.singleNamespace()->uri();
}

// The descriptor's fileTypes/fileType entry that declares extension (in
// lower case, a declared one compared as written); none for the package
// extension.
E4XNode* fileTypeFor(ApplicationObject* application, String* extension)
{
    // Walks fileTypes, fileType and extension in document order and returns the fileType element
    // of the first match, not the extension element. One fileType may therefore declare several
    // extensions that share its name, content type and icons.
    XMLObject* descriptor = application->getApplicationDescriptor();
    String* uri = namespaceUriOf(descriptor);
    if (!uri || !extension)
        return nullptr;
    // Only the wanted side is lowered. Asking for "TXT" finds a declared "txt", but a declared
    // "TXT" is found by neither spelling.
    String* wanted = extension->toLowerCase();
    if (wanted->equalsLatin1(kPackageExtension))
        return nullptr;
    Namespace* publicNamespace = descriptor->publicNamespace();
    for (E4XNode* types : elementsNamed(descriptor->node(), publicNamespace, uri, "fileTypes"))
        for (E4XNode* type : elementsNamed(types, publicNamespace, uri, "fileType"))
            for (E4XNode* declared : elementsNamed(type, publicNamespace, uri, "extension"))
                if (textOf(application->core(), declared)->equals(wanted))
                    return type;
    return nullptr;
}

// The entry of a known extension, else ArgumentError 2004.
E4XNode* knownFileType(ApplicationObject* application, String* extension)
{
    // throwArgumentError does not return, so callers get a non-null element and may use it
    // unchecked. A null extension also ends in the error, because fileTypeFor finds nothing for
    // it.
    E4XNode* type = fileTypeFor(application, extension);
    if (!type)
        application->toplevel()->throwArgumentError(kInvalidParameter);
    return type;
}

// The text of the element's first child of that name ("" without one).
String* childText(ApplicationObject* application, E4XNode* parent, const char* local)
{
    // The descriptor is used without a null check, so parent has to come from knownFileType,
    // directly or as a child of its result: that call has already thrown if there is no
    // descriptor.
    XMLObject* descriptor = application->getApplicationDescriptor();
    const std::vector<E4XNode*> children
        = elementsNamed(parent, descriptor->publicNamespace(), namespaceUriOf(descriptor), local);
    return children.empty() ? application->core()->emptyString() : textOf(application->core(), children[0]);
}

// The texts of a known extension's icon images, smallest first ("" for
// each one missing, and for all without an icon).
ArrayObject* iconTexts(ApplicationObject* application, String* extension)
{
    // The result has four entries whatever the descriptor holds, in the order of the size list
    // below, so the index tells the size: index 1 is image32x32. With several icon elements only
    // the first is read.
    E4XNode* type = knownFileType(application, extension);
    XMLObject* descriptor = application->getApplicationDescriptor();
    const std::vector<E4XNode*> icons
        = elementsNamed(type, descriptor->publicNamespace(), namespaceUriOf(descriptor), "icon");
    ArrayObject* array = arrayClassOf(application->toplevel())->newArray();
    for (const char* size : { "image16x16", "image32x32", "image48x48", "image128x128" })
        array->push(
            (icons.empty() ? application->core()->emptyString() : childText(application, icons[0], size))
                ->toAtom());
    return array;
}

bool supportsDefaultApplication(Toplevel* toplevel)
{
    // Asks through the class getter's dispatch id and compares with kTrueAtom, so a result other
    // than true counts as unsupported.
    return callByDispatchId(toplevel, platformlib::NativeApplication_class<ClassClosure>(toplevel),
               platformlib::NativeApplicationDispatch::class_supportsDefaultApplication_get)
        == kTrueAtom;
}

// The debugger host terminated the session: the application's own exit.
void exitRequested(CorePlayer* player, int32_t code)
{
    if (ApplicationObject* application = applicationOf(player))
        application->exit(code);
}

} // namespace applicationobject

// The observer and the hooks are set again by each application object that is made. They are the
// same functions each time, and they find the application through the player or core they are
// given rather than through this object.
ApplicationObject::ApplicationObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
    // From the first application object on, the input dispatch tells the
    // binding's of each user input, and the player asks about its windows
    // and the application's display mode, tells of the launch's end and
    // hands it exits asked from outside script.
    EventDispatcherObject::setUserInputObserver(&applicationobject::recordUserInput);
    // Static because setApplicationHooks is given the table's address: a local table would be gone
    // once the constructor returns.
    static const ApplicationHooks hooks { applicationobject::windowActivated,
        applicationobject::declaredDisplayMode, applicationobject::launchComplete,
        applicationobject::networkChanged, applicationobject::exitRequested };
    setApplicationHooks(&hooks);
}

int32_t ApplicationObject::_timeSinceLastMouseOrKeyboardEvent()
{
    // The cast drops the fraction, so 12.9 seconds without input is reported as 12. The presence
    // check therefore sees a threshold reached only when that whole second is complete.
    return int32_t(applicationobject::nowSeconds() - m_lastUserInputTime);
}

// Each field listed here also has to be traced in gcTrace, and the other way round. A new counted
// field needs a line in both, plus a store through storeCountedField or its slot setter so that
// its count is right when it is released here.
ApplicationObject::~ApplicationObject()
{
    releaseFieldOfDying(this, &m_sharedObjectDomainName);
    releaseFieldOfDying(this, &m_initialWindow);
    releaseFieldOfDying(this, &m_applicationDirectory);
    releaseFieldOfDying(this, &m_descriptor);
    releaseFieldOfDying(this, &m_applicationVersion);
    releaseFieldOfDying(this, &m_storageDirectory);
    releaseFieldOfDying(this, &m_slots.m_runtimeVersion);
    releaseFieldOfDying(this, &m_slots.m_queuedEvents);
    // m_timers holds an atom rather than a typed pointer, so it takes the atom form of the
    // release, as it takes traceAtom in gcTrace.
    releaseAtomOfDying(this, &m_slots.m_timers);
    releaseFieldOfDying(this, &m_slots.m_networkChangeTimer);
    releaseFieldOfDying(this, &m_slots.m_presenceChangeTimer);
}

bool ApplicationObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    // The base class traces its own fields first. The fields of this class are all traced in one
    // call, so the cursor is not used to resume part-way and the result is false.
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_sharedObjectDomainName);
    gc->traceObjectPointer(m_initialWindow);
    gc->traceObjectPointer(m_applicationDirectory);
    gc->traceObjectPointer(m_descriptor);
    gc->traceObjectPointer(m_applicationVersion);
    gc->traceObjectPointer(m_storageDirectory);
    gc->traceObjectPointer(m_slots.m_runtimeVersion);
    gc->traceObjectPointer(m_slots.m_queuedEvents);
    gc->traceAtom(m_slots.m_timers);
    gc->traceObjectPointer(m_slots.m_networkChangeTimer);
    gc->traceObjectPointer(m_slots.m_presenceChangeTimer);
    return false;
}

ApplicationObject* ApplicationObject::of(PlayerToplevel* toplevel)
{
    if (!toplevel)
        return nullptr;
    PlayerTvmCore* core = PlayerTvmCore::of(toplevel->core());
    if (!core)
        return nullptr;
    // Makes the application objects on first demand, then reads the root object back from the
    // core. The core holds it, so later calls return the same one, as does _createSingleton.
    if (!core->getApplicationRootObject())
        core->setApplicationObjects(toplevel, core->newStringLatin1(applicationobject::kRuntimeVersion),
            applicationobject::kRuntimePatchLevel, false);
    return static_cast<ApplicationObject*>(core->getApplicationRootObject());
}

void ApplicationObject::setInitialWindow(WindowObject* window)
{
    // The destructor releases this field, so it has to be stored as a counted reference. A plain
    // assignment would leave the old window unreleased and the new one uncounted. The same holds
    // for the other storeCountedField calls in this class.
    storeCountedField(gc(), this, &m_initialWindow, window);
}

// Parses the shell's text on the first call and keeps the XML object, so later calls return that
// same object. A descriptor already set through setDescriptorXml is returned without asking the
// shell.
XMLObject* ApplicationObject::getApplicationDescriptor()
{
    if (m_descriptor || !applicationobject::g_shell)
        return m_descriptor;
    // A shell without a descriptor leaves the field null, so nothing is remembered and the next
    // call asks again.
    const std::optional<std::string> text = applicationobject::g_shell->applicationDescriptorXml();
    if (!text)
        return nullptr;
    ClassClosure* xml = toplevel()->builtinClass(builtinlib::classes::XML);
    // Slot 0 is the receiver, here the class being constructed, and the text is the single counted
    // argument.
    Atom argv[2] = { xml->toAtom(), core()->newStringUTF8OrEmpty(text->c_str())->toAtom() };
    setDescriptorXml(atomPointer<XMLObject>(xml->construct(1, argv)));
    return m_descriptor;
}

void ApplicationObject::setDescriptorXml(XMLObject* descriptor)
{
    storeCountedField(gc(), this, &m_descriptor, descriptor);
}

String* ApplicationObject::applicationVersion()
{
    // Only the root player asks the shell. Another player gets what setVersionText stored for it,
    // or null. As with the descriptor, an answer is kept and a missing one is asked for again.
    if (m_applicationVersion || !applicationobject::g_shell || !isRootPlayer())
        return m_applicationVersion;
    if (const std::optional<std::string> version = applicationobject::g_shell->applicationVersion())
        setVersionText(core()->newStringUTF8OrEmpty(version->c_str()));
    return m_applicationVersion;
}

void ApplicationObject::setVersionText(String* version)
{
    storeCountedField(gc(), this, &m_applicationVersion, version);
}

void ApplicationObject::setApplicationDirectory(ScriptObject* file)
{
    storeCountedField(gc(), this, &m_applicationDirectory, file);
}

std::string applicationStorageDirectoryUnder(
    const std::string& base, const std::string& applicationId, const std::string& publisherId)
{
    // With base "/data", id "com.example.app" and publisher "P1" the result is
    // "/data/com.example.app.P1/Local Store"; with no publisher it is "/data/com.example.app/Local
    // Store". A base that already ends in a slash does not get a second one.
    std::string folder = base;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    folder += applicationId;
    if (!publisherId.empty())
        folder += "." + publisherId;
    return folder + "/Local Store";
}

String* ApplicationObject::applicationStorageDirectory()
{
    // The path is worked out once. Ids that the core is given after the first successful call no
    // longer change it.
    if (m_storageDirectory)
        return m_storageDirectory;
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    CTFileManager* files = core && core->player() ? core->player()->getFileSystem() : nullptr;
    VexaFileString base;
    // Without a file system or a support directory the answer is null and nothing is stored, so a
    // later call tries again.
    if (!files || !files->getApplicationSupportDirectory(base))
        return nullptr;
    // A null id becomes an empty string. The ids are read straight from the core because
    // getApplicationID would write its console message for a missing one.
    auto text = [](String* id) { return id ? std::string(StringUtf8Copy(id).c_str()) : std::string(); };
    const std::string folder = applicationStorageDirectoryUnder(
        base.utf8(), text(core->getApplicationId()), text(core->getPublisherId()));
    storeCountedField(gc(), this, &m_storageDirectory, core->newStringUTF8OrEmpty(folder.c_str()));
    return m_storageDirectory;
}

void ApplicationObject::setShell(ApplicationShell* shell)
{
    // Only the pointer is kept, and nothing here deletes it. The shell has to stay alive for as
    // long as it is set, and passing null takes it away again.
    applicationobject::g_shell = shell;
}

bool ApplicationObject::getExecuteInBackground()
{
    ApplicationShell* shell = applicationobject::g_shell;
    // False for a player that is not the root one and when no shell is set. The setter ignores the
    // value silently in the same two cases.
    return isRootPlayer() && shell && shell->executeInBackground();
}

void ApplicationObject::setExecuteInBackground(bool value)
{
    if (ApplicationShell* shell = applicationobject::g_shell; shell && isRootPlayer())
        shell->setExecuteInBackground(value);
}

// Runs work with this application's code context entered, for calls that come from the host rather
// than from script, and returns what runReportingErrors gives. The template's body is in this
// source file, so it can be used only here. Callers take values out of work by reference and must
// give them a default, since an error can end work before they are set.
template <class Work> bool ApplicationObject::reportingErrors(Work&& work)
{
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    // The guard enters the toplevel's context until this method returns, so code that asks for the
    // current context while work runs finds this application's.
    CodeContextFrameGuard frame(core, toplevel->codeContext());
    return runReportingErrors(core, toplevel, this, work);
}

bool ApplicationObject::dispatchInvoke(
    const std::vector<std::optional<std::string>>& arguments, const std::optional<std::string>& reason)
{
    // Stays false if building the strings or the dispatch ends in an error.
    bool prevented = false;
    reportingErrors([&] {
        ArrayObject* array = arrayClassOf(toplevel())->newArray(uint32_t(arguments.size()));
        // The Array is on the stack while the strings are made.
        for (const std::optional<std::string>& argument : arguments)
            array->push(
                argument ? core()->newStringUTF8OrEmpty(argument->c_str())->toAtom() : kNullObjectAtom);
        // An absent reason stays null, which dispatchInvokeWith tells apart from an empty one:
        // null leaves the argument out, while an empty string is passed on.
        String* reasonText = reason ? core()->newStringUTF8OrEmpty(reason->c_str()) : nullptr;
        prevented = dispatchInvokeWith(array, reasonText);
    });
    return prevented;
}

bool ApplicationObject::dispatchInvokeWith(ArrayObject* arguments, String* reason)
{
    bool prevented = false;
    reportingErrors([&] {
        // dispatchInvoke reaches this point inside its own reportingErrors. The second one is
        // needed for callers that come in here directly with an array they already have.
        Toplevel* toplevel = this->toplevel();
        // The device's current directory is its root.
        Atom argv[7] = { kNullObjectAtom, core()->internStringLatin1("invoke")->toAtom(), kFalseAtom,
            kFalseAtom, FileObject::make(toplevel, std::string("/"))->toAtom(),
            arguments ? arguments->toAtom() : kNullObjectAtom, reason ? reason->toAtom() : kNullObjectAtom };
        // The count leaves out the receiver's slot, so with no reason it is 5: type, two flags,
        // directory and arguments. The event's constructor then uses its own default for the
        // reason instead of an explicit null.
        const Atom event = platformlib::InvokeEvent_new(toplevel, reason ? 6 : 5, argv);
        // Goes through the dispatch id that NativeApplication_dispatchEvent overrides, which puts
        // the event in the queue for listeners added later.
        callByDispatchId(toplevel, this, platformlib::EventDispatcherDispatch::dispatchEvent, event);
        prevented = callByDispatchId(toplevel, atomPointer<ScriptObject>(event),
                        platformlib::EventDispatch::isDefaultPrevented)
            == kTrueAtom;
    });
    return prevented;
}

void ApplicationObject::dispatchStatus(const char* code, const char* level)
{
    reportingErrors([&] {
        // The status event neither bubbles nor can be cancelled. Code and level are copied into
        // new strings, while the type is an interned one.
        dispatchStatusEvent(core()->internStringLatin1("status"), false, false, core()->newStringLatin1(code),
            core()->newStringLatin1(level));
    });
}

bool ApplicationObject::showInitialWindow()
{
    WindowObject* window = m_initialWindow;
    PlayerTvmCore* player = PlayerTvmCore::of(core());
    // With no window or no player core nothing is run and the answer is true. Otherwise it is the
    // result of runReportingErrors.
    if (!window || !player)
        return true;
    return reportingErrors([&] {
        // The stage hears its resize before the platform window is activated, so listeners can lay
        // out their content first. A window without a stage is still activated.
        if (ScriptObject* stage = window->stage())
            player->dispatchStageEvent(stage, core()->internStringLatin1("resize"));
        window->activatePlatformWindow();
    });
}

void ApplicationObject::dispatchSuspend()
{
    reportingErrors([&] { dispatchEventOfType(core()->internStringLatin1("suspend"), false, false); });
}

bool ApplicationObject::dispatchExiting(bool cancelable)
{
    // True only if a listener prevented the event, which it can do only when cancelable is true.
    // An error before the dispatch finishes leaves it false, so it does not hold up the exit.
    bool prevented = false;
    reportingErrors(
        [&] { prevented = dispatchEventOfType(core()->internStringLatin1("exiting"), false, cancelable); });
    return prevented;
}

void ApplicationObject::networkChanged()
{
    // Calls the script half's onNetworkChange, which only starts or restarts the delay. The
    // networkChange event itself comes later, from onNetworkChangeTimer.
    reportingErrors(
        [&] { callByDispatchId(toplevel(), this, platformlib::NativeApplicationDispatch::onNetworkChange); });
}

bool ApplicationObject::isRootPlayer()
{
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    return core && core->isMainPlayer();
}

String* ApplicationObject::getSystemIdleMode()
{
    // Reading needs the application sandbox for any player, while the setter tests for the root
    // player first and returns silently for others.
    applicationobject::requireApplicationSandbox(this);
    CorePlayer* player = PlayerTvmCore::of(core())->player();
    // Mode 1 reads as "keepAwake". Any other number, or having no player, reads as "normal".
    return core()->internStringLatin1(player && player->systemIdleMode() == 1 ? "keepAwake" : "normal");
}

void ApplicationObject::setSystemIdleMode(String* value)
{
    // This comes before the other checks, so an assignment from another player is ignored whatever
    // its value or sandbox, instead of raising an error.
    if (!isRootPlayer())
        return;
    applicationobject::requireApplicationSandbox(this);
    if (!value)
        toplevel()->throwTypeError(applicationobject::kNullParameter, "idleMode");
    // The value is checked in full before the player is touched, so a rejected string leaves the
    // mode as it was. The comparison is exact: "KeepAwake" is refused with an ArgumentError.
    uint32_t mode = 0;
    if (value->equalsLatin1("keepAwake"))
        mode = 1;
    else if (!value->equalsLatin1("normal"))
        toplevel()->throwArgumentErrorName(applicationobject::kNotAcceptedValue, "systemIdleMode");
    if (CorePlayer* player = PlayerTvmCore::of(core())->player()) {
        // The mode is first recorded on the player and then applied. Applying first would act on
        // the previous mode.
        player->setSystemIdleMode(mode);
        player->applySystemIdleMode();
    }
}

int32_t ApplicationObject::getIdleThreshold()
{
    return platformlib::NativeApplicationSlotsAccess<>(this).nPresenceIdleThreshold();
}

void ApplicationObject::setIdleThreshold(int32_t value)
{
    if (!isRootPlayer())
        return;
    // Both ends are allowed: 5 and 86400 pass, 4 and 86401 throw. On a player that is not the root
    // one the method has already returned, so there even 4 raises nothing.
    if (value < applicationobject::kIdleThresholdMin || value > applicationobject::kIdleThresholdMax)
        toplevel()->throwArgumentError(applicationobject::kInvalidParameter);
    platformlib::NativeApplicationSlotsAccess<>(this).setNPresenceIdleThreshold(value);
}

ArrayObject* ApplicationObject::getOpenedWindows()
{
    return arrayClassOf(toplevel())->newArray();
}

String* ApplicationObject::getApplicationID()
{
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    // The id is returned as the core holds it. Only the missing case goes on to the message, which
    // is written on every such call.
    if (String* id = core->getApplicationId())
        return id;
    // Without an id the runtime was not launched as an application: said
    // on the console, and read as empty.
    String* message = core->formatErrorMessageV(
        applicationobject::kIllegalOperationError, core->newStringLatin1("missing appId"), nullptr, nullptr);
    core->console().writeCString(StringUtf8Copy(message).c_str()).writeCString("\n");
    return core->emptyString();
}

String* ApplicationObject::getPublisherID()
{
    String* id = PlayerTvmCore::of(core())->getPublisherId();
    // Unlike a missing application id, a missing publisher id is not reported on the console.
    return id ? id : core()->emptyString();
}

void ApplicationObject::exit(int32_t)
{
    // The root player has no window-side delegate to hand the code to.
    if (isRootPlayer())
        return;
    // In a worker the isolate cannot just stop itself here: it asks the aggregate that owns the
    // isolates to end it, by its id. Without an isolate nothing happens.
    if (WorkerIsolate* isolate = WorkerIsolate::of(core()))
        isolate->aggregate()->requestIsolateExit(isolate->id(), toplevel());
}

void ApplicationObject::addEventListener(
    String* type, FunctionObject* listener, bool useCapture, int32_t priority, bool useWeakReference)
{
    // For invoke types the listener gets the past events through a replay and later ones through
    // the normal registration below. The replay runs from a timer, so no past event is delivered
    // before this call returns.
    if (applicationobject::isInvokeType(type) && listener)
        startInvokeReplay(type, listener, useCapture, priority, useWeakReference);
    EventDispatcherObject::addEventListener(type, listener, useCapture, priority, useWeakReference);
    if (applicationobject::isType(type, "networkChange") && listener) {
        // The monitor starts with the first listener and stays.
        PlayerTvmCore* vm = PlayerTvmCore::of(core());
        if (CorePlayer* player = vm ? vm->player() : nullptr)
            player->startNetworkMonitor();
        return;
    }
    // Only userIdle is counted. A listener for userPresent registers like any other but starts no
    // presence timer.
    if (!applicationobject::isType(type, "userIdle"))
        return;
    platformlib::NativeApplicationSlotsAccess<> fields(this);
    // Tested before the count is raised, so the timer starts when the count goes from 0 to 1 and a
    // second listener shares the one already running.
    if (fields.nPresenceListeners() == 0)
        startPresenceTimer();
    fields.setNPresenceListeners(fields.nPresenceListeners() + 1);
}

void ApplicationObject::removeEventListener(String* type, FunctionObject* listener, bool useCapture)
{
    EventDispatcherObject::removeEventListener(type, listener, useCapture);
    if (!applicationobject::isType(type, "userIdle"))
        return;
    platformlib::NativeApplicationSlotsAccess<> fields(this);
    // Going from 1 to 0 stops the timer. From 0 the result is -1, which is stored as 0, and the
    // stop that follows does nothing because there is no timer. With 2 counted, one removal leaves
    // the timer running.
    const int32_t count = fields.nPresenceListeners() - 1;
    fields.setNPresenceListeners(count < 0 ? 0 : count);
    if (count <= 0)
        stopPresenceTimer();
}

// Gathers everything InvokeReplay_onTimer needs in a replay object and starts a timer that calls
// it once. The replay belongs to this one listener, so listeners added earlier do not hear the old
// events again.
void ApplicationObject::startInvokeReplay(
    String* type, FunctionObject* listener, bool useCapture, int32_t priority, bool useWeakReference)
{
    Toplevel* toplevel = this->toplevel();
    platformlib::NativeApplicationSlotsAccess<> fields(this);
    ArrayObject* queued = fields.queuedEvents();
    std::vector<Atom> copied;
    // The queue is copied because it can grow before the timer fires. An invoke event that arrives
    // in between reaches the listener through its normal registration, and would come twice if the
    // replay read the live queue.
    for (uint32_t i = 0, n = queued ? queued->getLength() : 0; i < n; ++i)
        copied.push_back(queued->element(i));
    Atom none[1] = { kNullObjectAtom };
    auto* replay = atomPointer<ScriptObject>(platformlib::InvokeReplay_new(toplevel, 0, none));
    platformlib::InvokeReplaySlotsAccess<> replayFields(replay);
    replayFields.setApplication(this);
    replayFields.setEvents(
        arrayClassOf(toplevel)->newArrayFromValues(copied.data(), uint32_t(copied.size())));
    replayFields.setType(type);
    replayFields.setListener(listener);
    replayFields.setUseCapture(useCapture);
    replayFields.setPriority(priority);
    replayFields.setUseWeakReference(useWeakReference);
    // The counter gives each replay a key of its own, so several waiting at once do not overwrite
    // each other. onTimer uses the same key to clear the entry.
    String* key = core()->internInt(int32_t(++m_invokeReplays));
    replayFields.setKey(key);
    // Kept under its own name until its timer has fired.
    if (atomIsObject(fields.timers()))
        toplevel->setPublicProperty(fields.timers(), key, replay->toAtom());
    // A delay of 0 and a repeat count of 1: the timer fires once, as soon as the running script
    // has finished.
    Atom argv[3] = { kNullObjectAtom, intToAtom(0), intToAtom(1) };
    auto* timer = atomPointer<TimerObject>(platformlib::Timer_new(toplevel, 2, argv));
    // The closure binds the replay as the receiver, so onTimer finds its fields there.
    const Atom fire = methodClosureOf(
        replay->vtable()->methodEnv(platformlib::InvokeReplayDispatch::onTimer), replay->toAtom());
    callByDispatchId(toplevel, timer, platformlib::EventDispatcherDispatch::addEventListener,
        core()->internStringLatin1("timer")->toAtom(), fire);
    callByDispatchId(toplevel, timer, platformlib::TimerDispatch::start);
}

// The first check comes after one whole threshold, 300000 ms by default. The repeat count 0 keeps
// the timer going until it is stopped, and each check then sets the delay to the time that is
// left.
void ApplicationObject::startPresenceTimer()
{
    Toplevel* toplevel = this->toplevel();
    Atom argv[3] = { kNullObjectAtom, core()->doubleToAtom(double(getIdleThreshold()) * 1000), intToAtom(0) };
    auto* timer = atomPointer<TimerObject>(platformlib::Timer_new(toplevel, 2, argv));
    // Stored before the start, because the check and stopPresenceTimer both reach the timer
    // through this field.
    platformlib::NativeApplicationSlotsAccess<>(this).setPresenceChangeTimer(timer);
    const Atom check = methodClosureOf(
        vtable()->methodEnv(platformlib::NativeApplicationDispatch::onCheckForPresenceChange), toAtom());
    callByDispatchId(toplevel, timer, platformlib::EventDispatcherDispatch::addEventListener,
        core()->internStringLatin1("timer")->toAtom(), check);
    callByDispatchId(toplevel, timer, platformlib::TimerDispatch::start);
}

void ApplicationObject::stopPresenceTimer()
{
    platformlib::NativeApplicationSlotsAccess<> fields(this);
    // Having no timer is fine, so this can be called more than once. Clearing the field also tells
    // a check that is still running that there is no delay left to set.
    if (TimerObject* timer = fields.presenceChangeTimer())
        callByDispatchId(toplevel(), timer, platformlib::TimerDispatch::stop);
    fields.setPresenceChangeTimer(nullptr);
}

String* ApplicationObject::sharedObjectDomainName()
{
    // Decided once: the code context that is current on the first call settles whether the
    // application id is part of the name, and later callers get that same name.
    if (m_sharedObjectDomainName)
        return m_sharedObjectDomainName;
    storeCountedField(gc(), this, &m_sharedObjectDomainName, core()->newStringLatin1("#appid/"));
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    CodeContext* context = core->currentCodeContext();
    auto* flags = context ? static_cast<PlayerCompatibilityFlags*>(context->compatibilityFlags()) : nullptr;
    if (flags && flags->hasPlayerBit(applicationobject::kApplicationQualifiedNamesBit)) {
        String* id = core->getApplicationId();
        // With the id "com.example.app" the name becomes "#appid/com.example.app". With no id, or
        // without the compatibility bit, it stays "#appid/".
        String* qualified = id ? core->concatStrings(m_sharedObjectDomainName, id) : m_sharedObjectDomainName;
        storeCountedField(gc(), this, &m_sharedObjectDomainName, qualified);
    }
    return m_sharedObjectDomainName;
}

void ApplicationClass::_createSingleton()
{
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    // A launch that did not hand the binding its application object yet
    // gets it now, as the runtime would make it.
    if (!core->getApplicationRootObject())
        core->setApplicationObjects(static_cast<PlayerToplevel*>(toplevel()),
            core->newStringLatin1(applicationobject::kRuntimeVersion), applicationobject::kRuntimePatchLevel,
            false);
    // The instance slot and the core refer to the same object, so native code that uses
    // ApplicationObject::of and script that reads nativeApplication share one application.
    auto* application = static_cast<ApplicationObject*>(core->getApplicationRootObject());
    platformlib::NativeApplicationClassSlotsAccess<>(this).setInstance_(application);
}

String* ApplicationClass::initThisApplicationPath()
{
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    CTFileManager* files = core && core->player() ? core->player()->getFileSystem() : nullptr;
    VexaFileString bundle;
    // Null when there is no player, no file system or no bundle directory. The static initializer
    // stores the result as it is, null included.
    if (!files || !files->getBundleDirectory(bundle))
        return nullptr;
    return core->newStringUTF8OrEmpty(bundle.utf8().c_str());
}

void ApplicationObject::setMenu(MenuObject* menu)
{
    // The host would take the menu's platform menu; this one keeps none.
    if (menu)
        menu->platformMenu();
}

// --- The script half ----------------------------------------------------------

void NativeApplication_cinit(ApplicationClass* self, MethodEnv* env)
{
    // Runs the class's static initializers once. The getters below only read these slots, so an
    // answer does not change after the class is set up.
    BodyScope s(env);
    platformlib::NativeApplicationClassSlotsAccess<> statics(self);
    statics.setSupportsMenu_(self->initSupportsMenu());
    statics.setSupportsDockIcon_(self->initSupportsDockIcon());
    statics.setSupportsSystemTrayIcon_(self->initSupportsSystemTrayIcon());
    statics.setThisApplicationPath_(self->initThisApplicationPath());
}

bool NativeApplication_get_supportsMenu(ApplicationClass* self, MethodEnv*)
{
    return platformlib::NativeApplicationClassSlotsAccess<>(self).supportsMenu_();
}

bool NativeApplication_get_supportsDockIcon(ApplicationClass* self, MethodEnv*)
{
    return platformlib::NativeApplicationClassSlotsAccess<>(self).supportsDockIcon_();
}

bool NativeApplication_get_supportsSystemTrayIcon(ApplicationClass* self, MethodEnv*)
{
    return platformlib::NativeApplicationClassSlotsAccess<>(self).supportsSystemTrayIcon_();
}

String* NativeApplication_getDefaultApplication(ApplicationObject* self, String* p_extension, MethodEnv* env)
{
    BodyScope s(env);
    // The support test comes first, so where default applications are unsupported even an unknown
    // extension gives null and no error. isSetAsDefaultApplication answers false in the same way.
    if (!applicationobject::supportsDefaultApplication(s.toplevel()))
        return nullptr;
    // Called only for its ArgumentError on an unknown extension. Without it the native call below
    // would be handed extensions the descriptor does not declare.
    callByDispatchId(s.toplevel(), self, platformlib::NativeApplicationDispatch::verifyKnownExtension,
        s.atom(p_extension));
    return self->_getDefaultApplication(p_extension);
}

bool NativeApplication_isSetAsDefaultApplication(ApplicationObject* self, String* p_extension, MethodEnv* env)
{
    BodyScope s(env);
    if (!applicationobject::supportsDefaultApplication(s.toplevel()))
        return false;
    callByDispatchId(s.toplevel(), self, platformlib::NativeApplicationDispatch::verifyKnownExtension,
        s.atom(p_extension));
    return self->_isSetAsDefaultApplication(p_extension);
}

namespace applicationobject {

// What the platform is told of a file type it is to open: its name,
// content type and icons from the descriptor.
struct FileTypeTexts {
    // These are plain pointers that hold no count. The struct is used only as a local by the two
    // functions that set and remove the default application.
    String* name;
    String* contentType;
    ArrayObject* icons;
};

FileTypeTexts fileTypeTexts(BodyScope& s, ApplicationObject* self, String* extension)
{
    using platformlib::NativeApplicationDispatch;
    Toplevel* toplevel = s.toplevel();
    const Atom argument = s.atom(extension);
    // The check comes first, so an unknown extension throws before any text is read. The three
    // getters each look the extension up again on their own.
    callByDispatchId(toplevel, self, NativeApplicationDispatch::verifyKnownExtension, argument);
    const Atom name
        = callByDispatchId(toplevel, self, NativeApplicationDispatch::getKnownExtensionName, argument);
    const Atom type
        = callByDispatchId(toplevel, self, NativeApplicationDispatch::getKnownExtensionContentType, argument);
    const Atom icons
        = callByDispatchId(toplevel, self, NativeApplicationDispatch::getKnownExtensionIcons, argument);
    // An atom of another kind than expected becomes null here instead of being read as the wrong
    // type, so any of the three members can be null.
    return { atomIsString(name) ? atomPointer<String>(name) : nullptr,
        atomIsString(type) ? atomPointer<String>(type) : nullptr,
        atomIsObject(icons) ? atomPointer<ArrayObject>(icons) : nullptr };
}

} // namespace applicationobject

void NativeApplication_setAsDefaultApplication(ApplicationObject* self, String* p_extension, MethodEnv* env)
{
    BodyScope s(env);
    if (!applicationobject::supportsDefaultApplication(s.toplevel()))
        return;
    const applicationobject::FileTypeTexts texts = applicationobject::fileTypeTexts(s, self, p_extension);
    self->_setAsDefaultApplication(p_extension, texts.name, texts.contentType, texts.icons);
}

// Only an extension the application is the default for is given up.
void NativeApplication_removeAsDefaultApplication(
    ApplicationObject* self, String* p_extension, MethodEnv* env)
{
    BodyScope s(env);
    if (!applicationobject::supportsDefaultApplication(s.toplevel()))
        return;
    const applicationobject::FileTypeTexts texts = applicationobject::fileTypeTexts(s, self, p_extension);
    // Asked after the texts are gathered, so an unknown extension throws here too. If the
    // application is not the default, the call ends without touching the platform's setting.
    if (callByDispatchId(s.toplevel(), self,
            platformlib::NativeApplicationDispatch::isSetAsDefaultApplication, s.atom(p_extension))
        == kTrueAtom)
        self->_removeAsDefaultApplication(p_extension, texts.name, texts.contentType, texts.icons);
}

void NativeApplication_verifyKnownExtension(ApplicationObject* self, String* p_extension, MethodEnv* env)
{
    BodyScope s(env);
    // The element found is dropped: the method is there for the ArgumentError that knownFileType
    // throws.
    applicationobject::knownFileType(self, p_extension);
}

String* NativeApplication_getKnownExtensionName(ApplicationObject* self, String* p_extension, MethodEnv* env)
{
    BodyScope s(env);
    // A declared file type without a name gives the empty string, while an undeclared extension
    // throws. The content type below works the same way.
    return applicationobject::childText(self, applicationobject::knownFileType(self, p_extension), "name");
}

String* NativeApplication_getKnownExtensionContentType(
    ApplicationObject* self, String* p_extension, MethodEnv* env)
{
    BodyScope s(env);
    return applicationobject::childText(
        self, applicationobject::knownFileType(self, p_extension), "contentType");
}

ArrayObject* NativeApplication_getKnownExtensionIcons(
    ApplicationObject* self, String* p_extension, MethodEnv* env)
{
    BodyScope s(env);
    return applicationobject::iconTexts(self, p_extension);
}

// public function NativeApplication()
void NativeApplication_construct(ApplicationObject* self, MethodEnv* env)
{
    Toplevel* toplevel = self->toplevel();
    platformlib::NativeApplicationSlotsAccess<> fields(self);
    Atom none[1] = { kNullObjectAtom };
    // Used as a keyed store: startInvokeReplay puts each waiting replay in it under its key.
    fields.setTimers(toplevel->builtinClass(0)->construct(0, none));
    fields.setNPresenceIdleThreshold(applicationobject::kIdleThresholdDefault);
    // Starts empty. Invoke events are added as they are dispatched, and nothing here takes them
    // out, so a listener added late still gets all of them.
    fields.setQueuedEvents(arrayClassOf(toplevel)->newArray());
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // Key equivalents are offered before and after every other listener.
    const Atom keyDown = self->core()->internStringLatin1("keyDown")->toAtom();
    // Both handlers listen for keyDown, one in the capture phase and one in the later phases.
    // INT32_MIN is the lowest priority, so within its phase each runs after listeners of a higher
    // one, and the bubble handler can see whether they prevented the event.
    const struct {
        uint32_t dispatchId;
        bool capture;
    } handlers[] = { { platformlib::NativeApplicationDispatch::onKeyDownCapture_, true },
        { platformlib::NativeApplicationDispatch::onKeyDownBubble_, false } };
    for (const auto& handler : handlers)
        callByDispatchId(toplevel, self, platformlib::EventDispatcherDispatch::addEventListener, keyDown,
            methodClosureOf(self->vtable()->methodEnv(handler.dispatchId), self->toAtom()),
            booleanToAtom(handler.capture), intToAtom(INT32_MIN), kFalseAtom);
}

// public static function get nativeApplication():NativeApplication
ApplicationObject* NativeApplication_get_nativeApplication(ApplicationClass* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    // Asks for the caller's sandbox on each access, before the instance is looked at, so an
    // instance that already exists does not let other content in.
    const Atom sandbox = callByDispatchId(toplevel, platformlib::Security_class<ClassClosure>(toplevel),
        platformlib::SecurityDispatch::class_sandboxType_get);
    // A result that is not a string becomes null, which matches neither name below, so access is
    // refused.
    String* type = atomIsString(sandbox) ? atomPointer<String>(sandbox) : nullptr;
    if (!applicationobject::isType(type, "application") && !applicationobject::isType(type, "runtime")) {
        ClassClosure* error = toplevel->builtinClass(applicationobject::kErrorClass);
        Atom argv[3] = { error->toAtom(),
            s.atom("Only Application content can access the NativeApplication object."), intToAtom(0) };
        s.core()->throwAtom(error->construct(2, argv));
    }
    platformlib::NativeApplicationClassSlotsAccess<> statics(self);
    // The instance is bound on the first permitted access. A refused one throws above and creates
    // nothing.
    if (!statics.instance_())
        self->_createSingleton();
    return statics.instance_();
}

// private function _onKeyDownCapture(event:KeyboardEvent):void
void NativeApplication_onKeyDownCapture_(ApplicationObject*, KeyboardEventObject*, MethodEnv*)
{
    // Neither the application nor its windows have a menu here, so there is
    // no menu to offer the key to.
}

// private function _onKeyDownBubble(event:KeyboardEvent):void
void NativeApplication_onKeyDownBubble_(ApplicationObject* self, KeyboardEventObject* event, MethodEnv* env)
{
    BodyScope s(env);
    // A key event that a listener has already prevented is not offered as a key equivalent, and a
    // null event is ignored.
    if (event
        && callByDispatchId(s.toplevel(), event, platformlib::EventDispatch::isDefaultPrevented) != kTrueAtom)
        self->performKeyEquivalent(event);
}

// private function onCheckForPresenceChange(event:TimerEvent):void
void NativeApplication_onCheckForPresenceChange(ApplicationObject* self, TimerEventObject*, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::NativeApplicationSlotsAccess<> fields(self);
    const int32_t threshold = self->getIdleThreshold();
    const int32_t idleFor = self->getTimeSinceLastUserInput();
    // The time left until the threshold, in ms. With a threshold of 300 and the last input 120
    // seconds ago this is 180000, so the next check comes when the user would just have become
    // idle.
    int32_t next = int32_t((double(threshold) - double(idleFor)) * 1000);
    // Two states, one event per change. While idle, input that brings idleFor under the threshold
    // sends userPresent. While present, reaching the threshold sends userIdle. Otherwise only the
    // delay changes.
    if (fields.bPresenceUserIsIdle()) {
        if (idleFor < threshold) {
            // The state is changed before the event goes out, here and for userIdle, so code run
            // by a listener already finds the new state.
            fields.setBPresenceUserIsIdle(false);
            applicationobject::dispatchPlainEvent(self, "userPresent");
        } else {
            next = applicationobject::kIdlePollMs;
        }
    } else if (idleFor >= threshold) {
        fields.setBPresenceUserIsIdle(true);
        applicationobject::dispatchPlainEvent(self, "userIdle");
        next = applicationobject::kIdlePollMs;
    }
    if (next < 0)
        next = threshold * 1000;
    // Read again after the dispatch: a listener that removed the last userIdle registration has
    // stopped the timer and cleared the field, and then there is no delay to set.
    if (TimerObject* timer = fields.presenceChangeTimer())
        callByDispatchId(s.toplevel(), timer, platformlib::TimerDispatch::delay_set, intToAtom(next));
}

// public override function dispatchEvent(event:Event):Boolean
bool NativeApplication_dispatchEvent(ApplicationObject* self, EventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::NativeApplicationSlotsAccess<> fields(self);
    // Invoke events are queued before they are dispatched, so a listener that is added during this
    // very dispatch has the event in the copy it replays. During a replay the flag keeps invoke
    // events dispatched on the application out of the queue.
    if (p_event && !fields.inDispatchInvokeEvent()) {
        const Atom type = callByDispatchId(s.toplevel(), p_event, platformlib::EventDispatch::type_get);
        if (atomIsString(type) && applicationobject::isInvokeType(atomPointer<String>(type)))
            if (ArrayObject* queued = fields.queuedEvents())
                queued->push(p_event->toAtom());
    }
    return EventDispatcher_dispatchEvent(self, p_event, env);
}

// private function onNetworkChange():void
void NativeApplication_onNetworkChange(ApplicationObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    platformlib::NativeApplicationSlotsAccess<> fields(self);
    const Atom delay = intToAtom(applicationobject::kNetworkChangeDelayMs);
    // While a wait is running, setting its delay starts it over. Changes at 0, 1500 and 3000 ms
    // thus give one networkChange event at about 5000 ms.
    if (TimerObject* timer = fields.networkChangeTimer()) {
        callByDispatchId(toplevel, timer, platformlib::TimerDispatch::delay_set, delay);
        return;
    }
    Atom argv[3] = { kNullObjectAtom, delay, intToAtom(1) };
    auto* timer = atomPointer<TimerObject>(platformlib::Timer_new(toplevel, 2, argv));
    // The field shows that a wait is running. onNetworkChangeTimer clears it, and the next change
    // then makes a new timer.
    fields.setNetworkChangeTimer(timer);
    const Atom fire = methodClosureOf(
        self->vtable()->methodEnv(platformlib::NativeApplicationDispatch::onNetworkChangeTimer),
        self->toAtom());
    callByDispatchId(
        toplevel, timer, platformlib::EventDispatcherDispatch::addEventListener, s.atom("timer"), fire);
    callByDispatchId(toplevel, timer, platformlib::TimerDispatch::start);
}

// private function onNetworkChangeTimer(event:TimerEvent):void
void NativeApplication_onNetworkChangeTimer(ApplicationObject* self, TimerEventObject*, MethodEnv* env)
{
    BodyScope s(env);
    // Cleared before the event goes out. A change reported while a listener runs would otherwise
    // set the delay of a timer whose single run is over, and its event would never come.
    platformlib::NativeApplicationSlotsAccess<>(self).setNetworkChangeTimer(nullptr);
    applicationobject::dispatchPlainEvent(self, "networkChange");
}

// public function InvokeReplay()
void InvokeReplay_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// public function onTimer(event:TimerEvent):void
void InvokeReplay_onTimer(ScriptObject* self, TimerEventObject*, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    platformlib::InvokeReplaySlotsAccess<> fields(self);
    ApplicationObject* application = fields.application();
    FunctionObject* listener = fields.listener();
    // Both are needed: the application as the events' target and the listener to call.
    if (!application || !listener)
        return;
    // A dispatcher of its own, with the application as target: the events look as if the
    // application sent them, but only the listener added below hears them.
    Atom target[2] = { kNullObjectAtom, application->toAtom() };
    auto* dispatcher = atomPointer<ScriptObject>(platformlib::EventDispatcher_new(toplevel, 1, target));
    const Atom type = s.atom(fields.type());
    const Atom capture = s.atom(fields.useCapture());
    // The queue holds both invoke types and all of its copy is dispatched, but the listener is
    // registered for its own type only, so a browserInvoke event does not reach an invoke
    // listener.
    callByDispatchId(toplevel, dispatcher, platformlib::EventDispatcherDispatch::addEventListener, type,
        listener->toAtom(), capture, intToAtom(fields.priority()), s.atom(fields.useWeakReference()));
    {
        // Cleared however the listener leaves, its error passing on.
        struct Replaying {
            ApplicationObject* application;
            explicit Replaying(ApplicationObject* a)
                : application(a)
            {
                // NativeApplication_dispatchEvent reads this flag. With it set, an invoke event
                // that the listener sends to the application during the replay is dispatched but
                // not queued.
                platformlib::NativeApplicationSlotsAccess<>(application).setInDispatchInvokeEvent(true);
            }
            ~Replaying()
            {
                // Runs at the end of the inner block, before the clean-up that follows, so events
                // are queued again from there on.
                platformlib::NativeApplicationSlotsAccess<>(application).setInDispatchInvokeEvent(false);
            }
        } replaying(application);
        ArrayObject* events = fields.events();
        for (uint32_t i = 0, n = events ? events->getLength() : 0; i < n; ++i)
            callByDispatchId(toplevel, dispatcher, platformlib::EventDispatcherDispatch::dispatchEvent,
                events->element(i));
    }
    // Takes the same type, listener and capture flag as the registration, since those three
    // identify it.
    callByDispatchId(toplevel, dispatcher, platformlib::EventDispatcherDispatch::removeEventListener, type,
        listener->toAtom(), capture);
    // The replay has been kept in this store since startInvokeReplay. Setting its key to null
    // drops that reference; the key itself is not used again, because the counter only goes up.
    const Atom timers = platformlib::NativeApplicationSlotsAccess<>(application).timers();
    if (atomIsObject(timers))
        toplevel->setPublicProperty(timers, fields.key(), kNullObjectAtom);
}

} // namespace tvmplus
