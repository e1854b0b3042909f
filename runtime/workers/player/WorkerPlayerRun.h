// runtime/workers/player/WorkerPlayerRun.h
//
// The body of a worker's thread: it builds the worker's own player on a
// collector of its own (the creating player's globals and settings), its VM
// core in the workers' aggregate and its security context, streams the
// worker's movie into the root movie, runs the player's run loop until the
// isolate is told to stop, and tears it all down again.
//
// Phases, each entered as a platform call into the player; an error that
// escapes one ends the isolate in 9 ("exception"), and teardown still runs:
//  1. the core, the isolate attached to it, the security context;
//  2. the movie, unless the isolate was terminated meanwhile (state > 4);
//  3. the run loop, under the same condition, with the movie intact.
// Every path ends with Aggregate::isolateFinished, so the aggregate's active
// count reaches 0 even for a worker whose player could not be made.
#pragma once

#include <cstdint>

namespace tvmplus {

class PlayerWorkerIsolate;

// Installs runWorkerPlayer as the body of every worker's thread, and the
// transfer items of MessageChannel and Worker objects.
void installWorkerPlayer();
void runWorkerPlayer(PlayerWorkerIsolate* isolate);

// The sandbox kind of a worker: its parent's kind (the application kind
// for application content), lowered to the kind it asked for.
int32_t workerSandboxKind(int32_t inherited, int32_t requested);

} // namespace tvmplus
