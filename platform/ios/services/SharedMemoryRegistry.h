// platform/ios/services/SharedMemoryRegistry.h
//
// The process's shared-memory segments behind the interface of the
// system's (get by key, control, attach, detach): segments are found by
// key, by id and by the address of their block; ids start at 1 and are
// never reused. The registry lives for the process.
//
// Control commands are the system's: 0 remove, 1 set (refused), 2 status
// (a shmid_ds whose shm_nattch is the attached count). Failures answer -1
// or null and report nothing.
#pragma once

#include <cstdint>

int32_t sharedMemoryGet(int32_t key, int32_t size);
int32_t sharedMemoryControl(int32_t id, int32_t command, void* record);
void* sharedMemoryAttach(int32_t id);
int32_t sharedMemoryDetach(const void* address);

// The segment of key (made with size when it is new) in id; wasAttached
// tells whether anyone had attached it. False when the get fails.
bool getOrCreateBlock(int32_t key, int32_t size, int32_t& id, bool& wasAttached);
// Removes the segment of id when nobody is attached, and sets id to 0.
void releaseBlockIfUnused(int32_t& id);
