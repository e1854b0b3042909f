// platform/api/DesktopBodies.cpp: the script halves of what a desktop runs
// beside the application (other programs, the application updater, the
// companion product) and of the native menu's support query. Starting a
// process and updating throw; the product manager checks its arguments
// before it answers that nothing is downloaded.
#include "gen/platform/NativeMenu.h"
#include "gen/platform/NativeProcess.h"
#include "gen/platform/NativeProcessExitEvent.h"
#include "gen/platform/NativeProcessStartupInfo.h"
#include "gen/platform/ProductManager.h"
#include "gen/platform/Updater.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/ProductManagerObject.h"
#include "player/events/natives/EventBodySupport.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cstring>
#include <limits>

namespace tvmplus {

namespace desktopbodies {

constexpr int32_t kNotStarted = 3219;
constexpr int32_t kNullReference = 1009;
constexpr uint32_t kArgumentErrorClass = 28; // builtin ArgumentError
constexpr uint32_t kIllegalOperationErrorClass = 31; // builtin IllegalOperationError

// new errorClass(message, 0), thrown.
[[noreturn]] void throwWithoutId(BodyScope& s, uint32_t errorClass, const char* message)
{
    ClassClosure* type = s.toplevel()->builtinClass(errorClass);
    // The first slot holds the receiver, here the class itself, and is not counted: construct is
    // told 2 arguments for 3 atoms.
    Atom argv[3] = { type->toAtom(), s.atom(message), intToAtom(0) };
    s.core()->throwAtom(type->construct(2, argv));
}

// ASCII letters, digits, "-" and "_" only. A dot, a slash or a space fails, so a checked path
// element can neither hold a separator nor be "..".
bool isNameCharacter(uint32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

} // namespace desktopbodies

// --- NativeProcess --------------------------------------------------------------------

void NativeProcess_construct(EventDispatcherObject* self, MethodEnv* env)
{
    // Construction succeeds even though processes are unsupported; a script meets the error only
    // when it calls start.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

bool NativeProcess_get_isSupported(ClassClosure*, MethodEnv*)
{
    return false;
}

// The startup info is not looked at: not even a null one is refused first.
void NativeProcess_start(EventDispatcherObject*, ScriptObject*, MethodEnv* env)
{
    BodyScope s(env);
    s.toplevel()->throwError(
        desktopbodies::kNotStarted, s.core()->newStringLatin1("Not supported in current profile."));
}

// start always throws, so there is never a process to report; the null streams and the empty
// closeInput and exit below follow from the same fact.
bool NativeProcess_get_running(EventDispatcherObject*, MethodEnv*)
{
    return false;
}

ScriptObject* NativeProcess_get_standardOutput(EventDispatcherObject*, MethodEnv*)
{
    return nullptr;
}

ScriptObject* NativeProcess_get_standardError(EventDispatcherObject*, MethodEnv*)
{
    return nullptr;
}

ScriptObject* NativeProcess_get_standardInput(EventDispatcherObject*, MethodEnv*)
{
    return nullptr;
}

void NativeProcess_closeInput(EventDispatcherObject*, MethodEnv*)
{
}

void NativeProcess_exit(EventDispatcherObject*, bool, MethodEnv*)
{
}

void NativeProcessStartupInfo_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// The setters of this class drop their value and the getters answer null, so a script that assigns
// executable and reads it back gets null, without an error.
Atom NativeProcessStartupInfo_get_executable(ScriptObject*, MethodEnv*)
{
    return kNullObjectAtom;
}

void NativeProcessStartupInfo_set_executable(ScriptObject*, Atom, MethodEnv*)
{
}

Atom NativeProcessStartupInfo_get_workingDirectory(ScriptObject*, MethodEnv*)
{
    return kNullObjectAtom;
}

void NativeProcessStartupInfo_set_workingDirectory(ScriptObject*, Atom, MethodEnv*)
{
}

ScriptObject* NativeProcessStartupInfo_get_arguments(ScriptObject*, MethodEnv*)
{
    return nullptr;
}

void NativeProcessStartupInfo_set_arguments(ScriptObject*, ScriptObject*, MethodEnv*)
{
}

// --- NativeProcessExitEvent -----------------------------------------------------------

void NativeProcessExitEvent_construct(
    EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, double p_exitCode, MethodEnv* env)
{
    BodyScope s(env);
    // The slot is written directly before the base constructor runs, so exitCode reads NaN, not 0,
    // until the argument is stored at the end.
    platformlib::NativeProcessExitEventSlotsAccess<>(self).setExitCode_(
        std::numeric_limits<double>::quiet_NaN());
    eventbodies::constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // Goes through the property by name, unlike the direct slot write above, and has to come after
    // the base constructor.
    s.set(self->toAtom(), "exitCode", p_exitCode);
}

EventObject* NativeProcessExitEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The class is passed so that the copy is a NativeProcessExitEvent and not a plain event. A
    // property added to this event has to be named here and in toString.
    return eventbodies::cloneAs(
        s, platformlib::NativeProcessExitEvent_class(s.toplevel()), self, { "exitCode" });
}

String* NativeProcessExitEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return eventbodies::formatEvent(
        s, self, "NativeProcessExitEvent", { "type", "bubbles", "cancelable", "exitCode" });
}

// --- Updater ----------------------------------------------------------------------------

void Updater_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

bool Updater_get_isSupported(ClassClosure*, MethodEnv*)
{
    return false;
}

// Both arguments are ignored. Unlike NativeProcess_start, which raises a numbered error through
// the toplevel, this one carries the id 0 and its own message.
void Updater_update(ScriptObject*, Atom, String*, MethodEnv* env)
{
    BodyScope s(env);
    desktopbodies::throwWithoutId(
        s, desktopbodies::kIllegalOperationErrorClass, "This method is not supported in this profile.");
}

// --- ProductManager ---------------------------------------------------------------------

String* ProductManager_validate(ProductManagerObject*, String* p_text, MethodEnv* env)
{
    BodyScope s(env);
    // Must come before the loop, which reads the length through the pointer.
    if (!p_text)
        s.toplevel()->throwTypeError(desktopbodies::kNullReference);
    // An empty string has nothing to reject and is returned as it is. "data-1" passes too, while
    // "a/b" throws an ArgumentError with an empty message at index 1.
    for (int32_t i = 0; i < p_text->length(); ++i)
        if (!desktopbodies::isNameCharacter(p_text->charCodeAt(i)))
            desktopbodies::throwWithoutId(s, desktopbodies::kArgumentErrorClass, "");
    return p_text;
}

// Every piece goes through the object's own validate, so nothing is asked
// for before a bad element or file name throws.
bool ProductManager_download(ProductManagerObject* self, String* p_caption, String* p_fileName,
    ArrayObject* p_pathElements, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    using platformlib::ProductManagerDispatch;
    // Without a file name the path stays null, and the path elements are neither read nor
    // validated.
    Atom path = kNullStringAtom;
    if (p_fileName) {
        String* text = s.core()->newStringLatin1("");
        // A null array counts as no elements. The length is asked for again on each pass, as
        // validate may run script that changes the array.
        for (uint32_t i = 0; p_pathElements && i < p_pathElements->getLength(); ++i) {
            String* element = s.core()->atomToString(p_pathElements->getUintProperty(i));
            // Dispatching by id lets a subclass's override of validate take part, and the string
            // it returns is what gets joined, not the element itself.
            const Atom valid
                = callByDispatchId(toplevel, self, ProductManagerDispatch::validate, element->toAtom());
            text = s.core()->concatStrings(text, s.core()->atomToString(valid));
            text = s.core()->concatStrings(text, s.core()->newStringLatin1("/"));
        }
        // The file name is checked last and gets no slash after it: elements "a" and "b" with the
        // file "c" grow from "" to "a/", "a/b/" and finally "a/b/c".
        const Atom valid
            = callByDispatchId(toplevel, self, ProductManagerDispatch::validate, p_fileName->toAtom());
        path = s.core()->concatStrings(text, s.core()->atomToString(valid))->toAtom();
    }
    // The caption is handed on unchecked. Any result other than the true atom counts as false.
    return callByDispatchId(toplevel, self, ProductManagerDispatch::doDownload, s.atom(p_caption), path)
        == kTrueAtom;
}

// --- NativeMenu -------------------------------------------------------------------------

bool NativeMenu_get_isSupported(MenuClass*, MethodEnv*)
{
    // Agrees with ApplicationClass::initSupportsMenu, which answers false as well; the two should
    // change together.
    return false;
}

} // namespace tvmplus
