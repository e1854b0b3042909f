// runtime/gc/os/ThreadPrimitives.h
//
// Thin wrappers over thread-local keys, threads and condition variables.
// Results that the system gives as 0-means-success come back as true.
#pragma once

#include <cstddef>
#include <pthread.h>

namespace VHgc {

using TlsKey = pthread_key_t;

// Creates a key without destructor.
bool tlsCreate(TlsKey* key);
int tlsDelete(TlsKey key);
void* tlsGet(TlsKey key);
bool tlsSet(TlsKey key, void* value);

bool threadStart(pthread_t* thread, const pthread_attr_t* attributes, void* (*entry)(void*), void* argument);
bool threadDetach(pthread_t thread);
bool threadAttrInit(pthread_attr_t* attributes);
bool threadAttrSetStackSize(pthread_attr_t* attributes, size_t bytes);
// The processors the calling thread may run on (at least 1).
int processorsAvailable();

int condWait(pthread_cond_t* condition, pthread_mutex_t* mutex);
// Waits at most milliseconds; true exactly when the time ran out.
bool condWaitTimed(pthread_cond_t* condition, pthread_mutex_t* mutex, unsigned milliseconds);
int condBroadcast(pthread_cond_t* condition);
// The condition waits of the runtime's callers: 0xFFFFFFFF waits without a
// time-out and answers true; any other count is a relative timed wait that
// answers false exactly when the time ran out.
constexpr unsigned kWaitForever = 0xFFFFFFFFu;
bool waitCondition(pthread_cond_t* condition, pthread_mutex_t* mutex, unsigned milliseconds);
void signalCondition(pthread_cond_t* condition);
void broadcastCondition(pthread_cond_t* condition);
int condSignal(pthread_cond_t* condition);

} // namespace VHgc
