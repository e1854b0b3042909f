// player/core/vm/CustomActionsClass.cpp
#include "player/core/vm/CustomActionsClass.h"

#include "player/core/vm/PlayerToplevel.h"

#include <initializer_list>
#include <utility>

namespace tvmplus {

namespace {

// Every native here hands its parameters to refuse, which ends in an exception, so no action is
// ever stored or listed.
constexpr int32_t kAuthoringOnly = 2013;

// The null checks of the named parameters in order, then error 2013.
[[noreturn]] void refuse(ClassClosure* cls, std::initializer_list<std::pair<String*, const char*>> checked)
{
    auto* toplevel = static_cast<PlayerToplevel*>(cls->toplevel());
    // The list's order decides which error is seen: installActions with both arguments null
    // reports "name" and never reaches "data".
    for (const auto& [value, name] : checked)
        toplevel->checkNull(value, name);
    toplevel->throwIllegalOperationError(kAuthoringOnly);
}

} // namespace

void CustomActionsClass::installActions(String* name, String* data)
{
    refuse(this, { { name, "name" }, { data, "data" } });
}

void CustomActionsClass::uninstallActions(String* name)
{
    refuse(this, { { name, "name" } });
}

String* CustomActionsClass::getActions(String* name)
{
    // No return value is needed, because refuse is declared noreturn.
    refuse(this, { { name, "name" } });
}

ArrayObject* CustomActionsClass::getActionsList()
{
    // With no parameters to check, this goes straight to error 2013.
    refuse(this, {});
}

} // namespace tvmplus
