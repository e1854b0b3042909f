// platform/api/extensions/PackagedExtensions.h
//
// The native code of the extensions the game packages, as the application
// links it in: each extension's initializer and finalizer (plain C, named
// in its descriptor) and the table of entry points the build makes from the
// descriptors, which the main program installs at start-up. The natives
// answer from, and write to, the host's extension state (ExtensionState.h).
//   extensions.SystemGestures: "isSupported", "isDeferredScreenEdgesSupported"
//     (both false here: no system gestures to defer) and
//     "setDeferredScreenEdges" (edges:uint; records them, answers false);
//   extensions.NativeLetterbox: "isSupported" (true) and
//     "setHorizontalLetterbox" / "setVerticalLetterbox" (size:Number,
//     color:int, alpha:Number; kept for the host to draw).
#pragma once

#include "platform/api/extensions/host/vre.h"

extern "C" {

void GesturesInitializer(
    void** extData, VREContextInitializer* ctxInitializer, VREContextFinalizer* ctxFinalizer);
void GesturesFinalizer(void* extData);
void LetterboxInitializer(
    void** extData, VREContextInitializer* ctxInitializer, VREContextFinalizer* ctxFinalizer);
void LetterboxFinalizer(void* extData);

// Made by the build from the packages' descriptors; ended by a null name.
extern const VREStaticSymbol staticExtensionSymbols[];
}
