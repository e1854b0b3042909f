// player/input/natives/KeyboardBodies.cpp: the class initialiser of
// vexa.ui.Keyboard.
#include <cstddef>

#include "gen/platform/Keyboard.h"
#include "player/core/vm/PlatformNativeClasses.h"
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

} // namespace tvmplus
