// platform/ios/ProcessorCount.h
//
// The number of processors the device offers to the player's threads: those
// this process may run on, read once from the system. Tests set it to drive
// the one-processor paths.
#pragma once

int processorCount();

// Replaces the system's answer; 0 restores it.
void setProcessorCountForTesting(int count);
