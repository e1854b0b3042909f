// player/core/vm/PlayerWorkerIsolate.h
//
// PlayerWorkerIsolate: the player's isolate record. The main player's core
// makes its workers' aggregate with one of these as the primordial isolate,
// which runs from the core's construction (state "running") to its
// destruction. An isolate of this form started on a thread of its own has
// no player to run there: its work ends at once.
#pragma once

#include "runtime/workers/WorkerIsolate.h"

namespace tvmplus {

class PlayerWorkerIsolate final : public WorkerIsolate {
public:
    using WorkerIsolate::WorkerIsolate;
    void doRun() override;

private:
    ~PlayerWorkerIsolate() override = default;
};

} // namespace tvmplus
