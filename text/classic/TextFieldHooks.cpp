// text/classic/TextFieldHooks.cpp
#include "text/classic/TextFieldHooks.h"

namespace {

// One table for the whole process; until setTextFieldHooks runs, every entry is null.
TextFieldHooks g_hooks;

} // namespace

void setTextFieldHooks(const TextFieldHooks& hooks)
{
    g_hooks = hooks;
}

const TextFieldHooks& textFieldHooks()
{
    return g_hooks;
}
