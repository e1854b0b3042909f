// player/core/BackgroundJobs.h
//
// The work of the job threads by kind. Kinds 1 to 10 are the bands of the
// subsystems that split their work (1, 3 and 4 the software rasteriser,
// 2 bitmap filters, 6 frame pixel conversion, 7 to 9 texture-block decoding,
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
// Runs kind's function with data, if it has one.
void runBackgroundJob(int kind, void* data);
