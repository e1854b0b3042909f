// player/core/BackgroundJobs.h
//
// The work of the job threads by kind. Kinds 1 to 10 are the bands of the
// subsystems that split their work (1, 3 and 4 the software rasteriser,
// 2 bitmap filters, 6 frame pixel conversion (shared: see SelfDescribedJob), 7 to 9 texture-block decoding,
// 10 texture-block compression; 5 does nothing); each registers its
// function at start-up. A kind without a function completes at once, and a
// kind outside 1 to 10 is ignored.
#pragma once

using BackgroundJobFunction = void (*)(void* data);

constexpr int kFirstBackgroundJobKind = 1;
constexpr int kLastBackgroundJobKind = 10;

// Registers (or, with null, removes) the function of kind 1..10; other kinds
// are refused.
bool registerBackgroundJob(int kind, BackgroundJobFunction function);
// The function registered for kind, null when none.
BackgroundJobFunction registeredBackgroundJob(int kind);
// Runs kind's function with data, if it has one.
void runBackgroundJob(int kind, void* data);

// A job that names its own work, for a kind two subsystems share (6: the
// conversion of decoded video frames and of stage-video frames). Such a
// kind's function is runSelfDescribedJob, and each job's data is a
// SelfDescribedJob, the first member of its record, whose run is called
// with it: a conversion on one thread never runs the other's function.
struct SelfDescribedJob {
    BackgroundJobFunction run = nullptr;
};
void runSelfDescribedJob(void* data);
