// player/core/vm/ActivityScope.cpp
#include "player/core/vm/ActivityScope.h"

#include "runtime/vm/core/Sampler.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Interns the activity's name through the core's sampler before the call-stack entry is built;
// without a sampler, or with a null activity, the entry receives a null name.
String* activityName(TvmCore* core, const char* activity)
{
    Sampler* sampler = core->sampler();
    return sampler && activity ? sampler->internName(activity) : nullptr;
}

} // namespace

ActivityScope::ActivityScope(TvmCore* core, const char* activity)
    : m_entry(core, activityName(core, activity))
{
}

} // namespace tvmplus
