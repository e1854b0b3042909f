// runtime/gc/platform/WaitingSteps.h
//
// Marks on the branches where a step still waits for a folder or a caller
// (each one is a line of docs/waits.md, whose backticked name the mark
// gives). While the environment variable VH_WAITS_LOG names a file, the
// first time a mark is passed its name is appended to that file as a line,
// so that a run of the main program tells which waiting steps the movies it
// played reached; without the variable a mark costs one load and a branch.
#pragma once

namespace tvmplus {

// step: a string literal, the name the ledger line gives the step.
void reachedWaitingStep(const char* step);

} // namespace tvmplus
