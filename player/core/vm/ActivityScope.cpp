// player/core/vm/ActivityScope.cpp
#include "player/core/vm/ActivityScope.h"

#include "runtime/vm/core/Sampler.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

String* activityName(TvmCore* core, const char* activity)
{
    (void)core;
    (void)activity;
    return nullptr; // STUB until the core's sampler lands
}

} // namespace

ActivityScope::ActivityScope(TvmCore* core, const char* activity)
    : m_entry(core, activityName(core, activity))
{
}

} // namespace tvmplus
