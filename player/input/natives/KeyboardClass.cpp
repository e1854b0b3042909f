// player/input/natives/KeyboardClass.cpp: the class initialiser and static
// natives of vexa.ui.Keyboard.
#include <cstddef>

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/SObject.h"
#include "player/input/natives/InputClasses.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

namespace {

// The key names are the first references of the class's slots, in
// declaration order, from KEYNAME_UPARROW to KEYNAME_PLAYPAUSE.
constexpr size_t kKeyNameCount = 73;
static_assert(offsetof(platformlib::KeyboardClassSlots, m_KEYNAME_PLAYPAUSE)
        == offsetof(platformlib::KeyboardClassSlots, m_KEYNAME_UPARROW)
            + (kKeyNameCount - 1) * sizeof(String*),
    "the key names are consecutive slots");

// Key codes whose toggle state the device is asked for.
constexpr int32_t kCapsLockCode = 20;
constexpr int32_t kNumLockCode = 144;

} // namespace

void Keyboard_cinit(KeyboardClass* self, MethodEnv* env)
{
    BodyScope s(env);
    String* const* names = &self->m_slots.m_KEYNAME_UPARROW;
    Atom values[kKeyNameCount];
    for (size_t i = 0; i < kKeyNameCount; ++i)
        values[i] = names[i] ? names[i]->toAtom() : kNullObjectAtom;
    ScriptObject* array = ObjectCreators::current()->newArray(s.toplevel(), values, uint32_t(kKeyNameCount));
    platformlib::KeyboardClassSlotsAccess<>(self).setCharCodeStrings(static_cast<ArrayObject*>(array));
}

bool KeyboardClass::getCapsLock()
{
    CorePlayer* player = inputPlayerOf(this);
    return player && player->isKeyToggled(kCapsLockCode);
}

bool KeyboardClass::getNumLock()
{
    CorePlayer* player = inputPlayerOf(this);
    return player && player->isKeyToggled(kNumLockCode);
}

bool KeyboardClass::isAccessible()
{
    SecurityContext* caller = static_cast<PlayerToplevel*>(toplevel())->currentSecurityContext();
    CorePlayer* player = inputPlayerOf(this);
    // The context of the code that owns the object the last key reached.
    auto* node = player ? static_cast<SObject*>(player->keyTarget()) : nullptr;
    ScriptThread* thread = node ? node->thread() : nullptr;
    const SecurityContext* last = thread && thread->movie() ? thread->movie()->securityContext() : nullptr;
    return !last || (caller && caller->canAccess(last));
}

String* KeyboardClass::getPhysicalKeyboardType()
{
    CorePlayer* player = inputPlayerOf(this);
    const uint32_t flags = player ? player->physicalKeyboardFlags() : 0;
    const char* type = (flags & 1) ? "alphanumeric" : (flags & 2) ? "keypad" : "none";
    return core()->internStringLatin1(type);
}

bool KeyboardClass::getHasVirtualKeyboard()
{
    CorePlayer* player = inputPlayerOf(this);
    return player && player->hasVirtualKeyboard();
}

} // namespace tvmplus
