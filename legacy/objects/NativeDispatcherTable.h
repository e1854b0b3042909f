// legacy/objects/NativeDispatcherTable.h
//
// The table from legacy native class numbers to their dispatchers, and the
// factory behind the global functions TXnative and TXconstructor. A native
// function object is a plain object whose auxiliary record holds a
// dispatcher and whose native data word is the method id; calling it runs
// the dispatcher with that id (CorePlayer::callFunction).
//
// Class numbers compare as 32-bit values. A number without a row makes no
// function object. Rows appear here as their classes are built; a class
// whose native record does not exist yet has a dispatcher that answers
// every method with undefined.
#pragma once

#include "legacy/objects/LegacyNativeCall.h"

#include <cstdint>
#include <span>

struct NativeDispatcherEntry {
    uint64_t classNumber;
    LegacyNativeDispatcher dispatcher;
};

// Class numbers the player's own set-up uses.
enum : uint32_t {
    kNativeClassObject = 101,
    kNativeClassDate = 103,
    kNativeClassNetConnection = 2100,
    kNativeClassSharedObject = 2106,
};

std::span<const NativeDispatcherEntry> nativeDispatcherTable();
// The dispatcher of a class number, or null.
LegacyNativeDispatcher findNativeDispatcher(uint32_t classNumber);

// TXnative (method id 0) and TXconstructor (1): two arguments, class number
// and method id; the result is the new native function object.
void nativeFunctionFactory(LegacyNativeCall& call);

// The dispatchers of the rows.
// Object and Function basics: the Object function and constructor (9) and
// registerClass (8).
void objectNative(LegacyNativeCall& call);
// Date: the constructor (256) makes an unbound plain object a Date; with
// one argument it keeps that number as the date's time value.
void dateNative(LegacyNativeCall& call);
// A Date's time value (milliseconds since 1970 UTC); false for an object
// that is no Date or keeps none.
bool legacyDateTime(const LegacyScriptObject* date, double& time);
// NetConnection methods: each needs the connection record that the
// media-server client attaches as native data; without one the result stays
// undefined.
void netConnectionNative(LegacyNativeCall& call);
// SharedObject: served by the shared-object store, which registers its
// entry at start-up; until then every method answers undefined.
void sharedObjectNative(LegacyNativeCall& call);
void registerSharedObjectNative(LegacyNativeDispatcher dispatcher);

// Method ids of the rows above.
enum : uint32_t {
    kObjectRegisterClass = 8,
    kObjectConstructor = 9,
    kDateConstructor = 256,
};
