// media/sound/SoundMixHooks.cpp
#include "media/sound/SoundMixHooks.h"

namespace {

// Keeps one process-wide hook table: setting replaces it whole, and reading returns a reference to
// it.
SoundMixHooks& table()
{
    static SoundMixHooks hooks;
    return hooks;
}

} // namespace

void setSoundMixHooks(const SoundMixHooks& hooks)
{
    table() = hooks;
}

const SoundMixHooks& soundMixHooks()
{
    return table();
}
