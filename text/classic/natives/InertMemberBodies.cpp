// text/classic/natives/InertMemberBodies.cpp: the members of the classes
// this platform does not support (IME, HTMLLoader, HTMLHost). Getters answer
// the empty value of their type (false, 0, null) and everything else does
// nothing; one body serves every member of a signature.
#include "gen/platform/HTMLHistoryItem.h"
#include "gen/platform/HTMLHost.h"
#include "gen/platform/HTMLLoader.h"
#include "gen/platform/IME.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

// What HTMLLoader reports of the page runtimes it would need: none found.
constexpr int32_t kPlayerNotFound = 3221;
// A fixed answer of HTMLLoader_get_pdfCapability; nothing on the device is probed for it.
constexpr int32_t kReaderNotFound = 3201;

} // namespace

// --- Shared bodies, one per signature and class ---------------------------------------------

bool InertIME_falseStatic(uint32_t, IMEClass*, MethodEnv* env)
{
    // The guard must be a named local: it then lives until the body returns, while an unnamed
    // temporary would end on this line.
    MethodFrameGuard frame(env);
    // The leading uint32_t is left unnamed and unread, so the answer is the same whichever member
    // is called.
    return false;
}

void InertIME_booleanSetterStatic(uint32_t, IMEClass*, bool, MethodEnv* env)
{
    // The value is dropped, so a later read through the getter body above still gives false.
    MethodFrameGuard frame(env);
}

void InertIME_voidStatic(uint32_t, IMEClass*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
}

bool InertLoader_false(uint32_t, SpriteObject*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    return false;
}

void InertLoader_booleanSetter(uint32_t, SpriteObject*, bool, MethodEnv* env)
{
    MethodFrameGuard frame(env);
}

double InertLoader_zero(uint32_t, SpriteObject*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    // No number is stored by the matching setter, so this stays 0 after any assignment.
    return 0;
}

void InertLoader_numberSetter(uint32_t, SpriteObject*, double, MethodEnv* env)
{
    MethodFrameGuard frame(env);
}

uint32_t InertLoader_uintZero(uint32_t, SpriteObject*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    return 0;
}

void InertLoader_uintSetter(uint32_t, SpriteObject*, uint32_t, MethodEnv* env)
{
    MethodFrameGuard frame(env);
}

String* InertLoader_nullString(uint32_t, SpriteObject*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    // A String* result can be a plain null pointer; the Atom getter below needs a null atom
    // instead.
    return nullptr;
}

void InertLoader_stringSetter(uint32_t, SpriteObject*, String*, MethodEnv* env)
{
    // The string is neither kept nor counted, so ownership stays with the caller.
    MethodFrameGuard frame(env);
}

Atom InertLoader_nullObject(uint32_t, SpriteObject*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    // An Atom is a tagged value, so null is given as the null object atom rather than as a zero or
    // a pointer.
    return kNullObjectAtom;
}

void InertLoader_objectSetter(uint32_t, SpriteObject*, Atom, MethodEnv* env)
{
    MethodFrameGuard frame(env);
}

void InertLoader_void(uint32_t, SpriteObject*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
}

void InertHost_stringSetter(uint32_t, ScriptObject*, String*, MethodEnv* env)
{
    // The host bodies take a ScriptObject where the loader ones take a SpriteObject, so the two
    // classes can't share them.
    MethodFrameGuard frame(env);
}

void InertHost_void(uint32_t, ScriptObject*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
}

// --- IME --------------------------------------------------------------------------------------

String* IME_get_conversionMode(IMEClass*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    return nullptr;
}

void IME_set_conversionMode(IMEClass*, String*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
}

void IME_setCompositionString(IMEClass*, String*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
}

void IME_compositionSelectionChanged(IMEClass*, int32_t, int32_t, MethodEnv* env)
{
    // The two positions aren't checked against each other or against any text, so every pair is
    // accepted.
    MethodFrameGuard frame(env);
}

// --- HTMLLoader -------------------------------------------------------------------------------

void HTMLLoader_construct(SpriteObject* self, MethodEnv* env)
{
    // The one HTMLLoader body with an effect: the base constructor must still run so that the
    // sprite part of the object is set up. It gets the receiver and no arguments.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

bool HTMLLoader_get_isSupported(ClassClosure*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    // Script can test this before it uses the other members, which fail silently rather than raise
    // an error.
    return false;
}

int32_t HTMLLoader_get_qmvCapability(ClassClosure*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    return kPlayerNotFound;
}

int32_t HTMLLoader_get_pdfCapability(ClassClosure*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    return kReaderNotFound;
}

SpriteObject* HTMLLoader_createRootWindow(ClassClosure*, bool, Atom, bool, ScriptObject*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    // All arguments are ignored and no window is made, so a caller must expect null.
    return nullptr;
}

ScriptObject* HTMLLoader_getHistoryAt(SpriteObject*, uint32_t, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    // The index isn't checked: 0 and the largest value both give null, not a range error.
    return nullptr;
}

void HTMLLoader_historyGo(SpriteObject*, int32_t, MethodEnv* env)
{
    MethodFrameGuard frame(env);
}

// --- HTMLHost ---------------------------------------------------------------------------------

void HTMLHost_construct(ScriptObject* self, bool, MethodEnv* env)
{
    // The bool argument stops here; the base constructor receives none.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

SpriteObject* HTMLHost_get_htmlLoader(ScriptObject*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    return nullptr;
}

ScriptObject* HTMLHost_get_windowRect(ScriptObject*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    // Stays null even after HTMLHost_set_windowRect, which discards the rectangle it is given.
    return nullptr;
}

void HTMLHost_set_windowRect(ScriptObject*, ScriptObject*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
}

SpriteObject* HTMLHost_createWindow(ScriptObject*, ScriptObject*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    // Null here agrees with HTMLHost_get_htmlLoader: the host never has a loader to hand out.
    return nullptr;
}

} // namespace tvmplus
