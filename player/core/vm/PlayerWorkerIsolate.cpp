// player/core/vm/PlayerWorkerIsolate.cpp
#include "player/core/vm/PlayerWorkerIsolate.h"

#include "runtime/workers/Aggregate.h"

namespace tvmplus {

void PlayerWorkerIsolate::doRun()
{
    aggregate()->isolateFinished(this);
}

} // namespace tvmplus
