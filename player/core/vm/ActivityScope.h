// player/core/vm/ActivityScope.h
//
// ActivityScope: names player work in sampled call stacks. With a sampler
// the scope pushes a call-stack entry named by the activity (an interned
// "[name]", a pseudo-function of the profile) for its length; without one
// it pushes nothing and interns nothing.
#pragma once

#include "runtime/vm/core/CallStackEntry.h"

namespace tvmplus {

class TvmCore;

class ActivityScope {
public:
    ActivityScope(TvmCore* core, const char* activity);
    ActivityScope(const ActivityScope&) = delete;
    ActivityScope& operator=(const ActivityScope&) = delete;

private:
    CallStackEntry m_entry;
};

} // namespace tvmplus
