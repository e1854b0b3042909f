// platform/api/stubs/PrintingBodies.cpp: printing on a device that cannot
// print. A job keeps its three settable texts in a private object, reports
// nothing for every page metric and refuses every step of a job; it never
// dispatches an event.
#include "gen/builtin/Object.h"
#include "gen/platform/PaperSize.h"
#include "gen/platform/PrintJob.h"
#include "gen/platform/PrintJobOptions.h"
#include "gen/platform/PrintJobOrientation.h"
#include "gen/platform/PrintMethod.h"
#include "gen/platform/PrintUIOptions.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <limits>

namespace tvmplus {

namespace {

// Models a print job whose text settings work while its printing steps fail. Each text accessor
// goes through settingText or setSetting, which dispatch to getStubProperty and setStubProperty,
// and these read or write a plain object held in the stubProperties slot. That object has to be
// created by initStubProperties before the first setting is touched, an order the constructor
// observes. The page metrics are constants, and starting, adding a page and sending throw I/O
// errors with separate ids. PrintJobOptions is independent of this and uses its own slots.
constexpr int32_t kNullReference = 1009;
constexpr int32_t kPrintJobNotStarted = 2055;
constexpr int32_t kPrintJobNotSent = 2056;
constexpr int32_t kPageNotAdded = 2057;
constexpr int32_t kIncorrectSequence = 2037;
constexpr int32_t kNotAnAcceptedValue = 2008;

using PrintJobSlots = platformlib::PrintJobSlotsAccess<EventDispatcherObject>;

String* settingText(EventDispatcherObject* self, const char* name, MethodEnv* env)
{
    BodyScope s(env);
    const Atom value
        = callByDispatchId(s.toplevel(), self, platformlib::PrintJobDispatch::getStubProperty, s.atom(name));
    // Null and undefined are turned into a null pointer first, so an unset text does not come back
    // as a word naming the missing value. Other values are converted to text, since a script can
    // store any type under the name.
    return atomIsNullOrUndefined(value) ? nullptr : s.core()->atomToString(value);
}

void setSetting(EventDispatcherObject* self, const char* name, String* value, MethodEnv* env)
{
    BodyScope s(env);
    // Dispatched, not called directly, so a subclass's setStubProperty sees these writes too. The
    // returned atom is ignored.
    callByDispatchId(
        s.toplevel(), self, platformlib::PrintJobDispatch::setStubProperty, s.atom(name), s.atom(value));
}

} // namespace

void PrintJobOptions_construct(ScriptObject* self, bool p_printAsBitmap, MethodEnv* env)
{
    platformlib::PrintJobOptionsSlotsAccess<> slots(self);
    // Set before the superclass constructor so that NaN is already there if the slot is read
    // during it. No argument replaces it later.
    slots.setPixelsPerInch(std::numeric_limits<double>::quiet_NaN());
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    slots.setPrintAsBitmap(p_printAsBitmap);
}

void PrintJobOptions_set_printMethod(ScriptObject* self, String* p_value, MethodEnv* env)
{
    BodyScope s(env);
    // Stored before the check: a refused text still reads back.
    platformlib::PrintJobOptionsSlotsAccess<>(self).setPrintMethod_(p_value);
    // A null matches none of the three, so it runs through the loop and reaches the throw like any
    // unknown text.
    for (const char* accepted : { "auto", "bitmap", "vector" }) {
        if (p_value && p_value->equalsLatin1(accepted))
            return;
    }
    s.toplevel()->throwArgumentError(kNotAnAcceptedValue, s.core()->internStringLatin1("printMethod"));
}

void PrintUIOptions_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

void PrintJob_construct(EventDispatcherObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Until initStubProperties runs, a setting read or written finds null here and raises a
    // TypeError instead of using an uninitialised slot.
    PrintJobSlots(self).setStubProperties(kNullObjectAtom);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // Has to precede the loop below, whose writes need the object. Being dispatched, it can be
    // replaced by a subclass, which must then leave an object in the slot.
    callByDispatchId(s.toplevel(), self, platformlib::PrintJobDispatch::initStubProperties);
    for (const char* name : { "orientation", "printer", "jobName" })
        setSetting(self, name, nullptr, env);
}

// Puts a new object in the slot each time, so calling it again forgets all the settings stored so
// far.
void PrintJob_initStubProperties(EventDispatcherObject* self, MethodEnv* env)
{
    BodyScope s(env);
    PrintJobSlots(self).setStubProperties(builtinlib::Object_new(s.toplevel(), 0, nullptr));
}

Atom PrintJob_getStubProperty(EventDispatcherObject* self, String* p_name, MethodEnv* env)
{
    BodyScope s(env);
    const Atom store = PrintJobSlots(self).stubProperties();
    // Guards against a slot that holds no object, as before initialisation. The setter makes the
    // same test.
    if (!atomIsObject(store))
        s.toplevel()->throwTypeError(kNullReference);
    // The name is interned and looked up in the public namespace. The setter builds its key in the
    // same way, which is what lets a stored value be found again.
    const Multiname name(s.toplevel()->publicNamespace(), s.core()->internString(p_name));
    return aotGetProperty(s.frame(), &name, store);
}

Atom PrintJob_setStubProperty(EventDispatcherObject* self, String* p_name, Atom p_value, MethodEnv* env)
{
    BodyScope s(env);
    const Atom store = PrintJobSlots(self).stubProperties();
    if (!atomIsObject(store))
        s.toplevel()->throwTypeError(kNullReference);
    const Multiname name(s.toplevel()->publicNamespace(), s.core()->internString(p_name));
    aotSetProperty(s.frame(), &name, store, p_value);
    // Setting yields no value of its own, but the method is declared to return an Atom, so
    // undefined is given explicitly.
    return kUndefinedAtom;
}

String* PrintJob_get_jobName(EventDispatcherObject* self, MethodEnv* env)
{
    return settingText(self, "jobName", env);
}

// The key must be spelled as in the getter and in the constructor's list. A job name of "Report"
// is stored under "jobName" and read back from there; a different spelling would make the getter
// return null.
void PrintJob_set_jobName(EventDispatcherObject* self, String* p_value, MethodEnv* env)
{
    setSetting(self, "jobName", p_value, env);
}

String* PrintJob_get_printer(EventDispatcherObject* self, MethodEnv* env)
{
    return settingText(self, "printer", env);
}

void PrintJob_set_printer(EventDispatcherObject* self, String* p_value, MethodEnv* env)
{
    setSetting(self, "printer", p_value, env);
}

String* PrintJob_get_orientation(EventDispatcherObject* self, MethodEnv* env)
{
    return settingText(self, "orientation", env);
}

void PrintJob_set_orientation(EventDispatcherObject* self, String* p_value, MethodEnv* env)
{
    setSetting(self, "orientation", p_value, env);
}

// The count is dropped without a range check, so any number is accepted and has no effect.
void PrintJob_set_copies(EventDispatcherObject*, int32_t, MethodEnv*)
{
}

// The leading number is ignored, so the answer is 0 whatever is passed in it.
int32_t PrintJob_zero(uint32_t, EventDispatcherObject*, MethodEnv*)
{
    return 0;
}

ScriptObject* PrintJob_noArea(uint32_t, EventDispatcherObject*, MethodEnv*)
{
    return nullptr;
}

bool PrintJob_unsupported(uint32_t, ClassClosure*, MethodEnv*)
{
    return false;
}

double PrintJob_get_maxPixelsPerInch(EventDispatcherObject*, MethodEnv*)
{
    return 0;
}

bool PrintJob_get_isColor(EventDispatcherObject*, MethodEnv*)
{
    return false;
}

void PrintJob_selectPaperSize(EventDispatcherObject*, String*, MethodEnv*)
{
}

void PrintJob_terminate(EventDispatcherObject*, MethodEnv*)
{
}

// Reports failure by throwing, not by returning false, so a script that only tests the result has
// to catch an IOError too.
bool PrintJob_start(EventDispatcherObject*, MethodEnv* env)
{
    env->toplevel()->throwIOError(kPrintJobNotStarted);
}

bool PrintJob_start2(EventDispatcherObject*, ScriptObject*, bool, MethodEnv* env)
{
    env->toplevel()->throwIOError(kPrintJobNotStarted);
}

void PrintJob_addPage(
    EventDispatcherObject*, SpriteObject*, ScriptObject*, ScriptObject*, int32_t, MethodEnv* env)
{
    // The arguments are not looked at, so a null sprite gives this same error and not one about
    // the argument.
    env->toplevel()->throwIOError(kPageNotAdded);
}

void PrintJob_send(EventDispatcherObject*, MethodEnv* env)
{
    env->toplevel()->throwIOError(kPrintJobNotSent);
}

bool PrintJob_showPageSetupDialog(EventDispatcherObject*, MethodEnv* env)
{
    // Raises an illegal-operation error where the other job steps raise I/O errors, so a handler
    // for IOError alone misses it.
    env->toplevel()->throwIllegalOperationError(kIncorrectSequence);
}

ScriptObject* PrintJob_get_printers(ClassClosure*, MethodEnv*)
{
    // Null, not an empty list: callers must test before reading a length.
    return nullptr;
}

} // namespace tvmplus
