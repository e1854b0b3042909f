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

class SObject;

struct NativeDispatcherEntry {
    uint64_t classNumber;
    LegacyNativeDispatcher dispatcher;
};

// Class numbers named elsewhere: the player's own set-up, and the rows
// whose dispatcher a folder above this one registers at start-up.
enum : uint32_t {
    kNativeClassSecurity = 12,
    kNativeClassExternalInterface = 14,
    kNativeClassObject = 101,
    kNativeClassDate = 103,
    kNativeClassNumber = 106,
    kNativeClassBoolean = 107,
    kNativeClassIntervalTimers = 250,
    kNativeClassXML = 253, // XMLNode and XML
    kNativeClassXMLTokens = 300,
    kNativeClassLoadVars = 301, // LoadVars and XML transfer
    kNativeClassXMLSocket = 400,
    kNativeClassNetConnection = 2100,
    kNativeClassNetStream = 2101,
    kNativeClassCamera = 2102,
    kNativeClassMicrophone = 2104,
    kNativeClassSharedObject = 2106,
    kNativeClassNetGroup = 2108,
    kNativeClassTextRendering = 2150, // and 2151
    kNativeClassLocalConnection = 2200,
    kNativeClassFileReference = 2204,
    kNativeClassFileReferenceList = 2205,
    kNativeClassButton = 105,
    kNativeClassColor = 700,
    // The text classes, whose fields lie above the player (text/classic).
    kNativeClassTextField = 104,
    kNativeClassTextFormat = 110,
    kNativeClassStyleSheet = 113,
    kNativeClassTextSnapshot = 1067,
    // Movie-clip methods and drawing, whose bitmaps are legacy BitmapData.
    kNativeClassMovieClip = 900,
    kNativeClassDrawing = 901,
    // The bitmap data and filter classes, whose records lie above the
    // player (render/bitmap), and the geometry classes.
    kNativeClassBitmapData = 1100,
    kNativeClassDropShadowFilter = 1101,
    kNativeClassBlurFilter = 1102,
    kNativeClassGlowFilter = 1103,
    kNativeClassColorTransform = 1105,
    kNativeClassTransform = 1106,
    kNativeClassBevelFilter = 1107,
    kNativeClassGradientFilters = 1108,
    kNativeClassConvolutionFilter = 1109,
    kNativeClassColorMatrixFilter = 1110,
    kNativeClassDisplacementMapFilter = 1111,
    kNativeClassFilterClone = 1112,
};

std::span<const NativeDispatcherEntry> nativeDispatcherTable();
// The dispatcher of a class number, or null.
LegacyNativeDispatcher findNativeDispatcher(uint32_t classNumber);

// TXnative (method id 0) and TXconstructor (1): two arguments, class number
// and method id; the result is the new native function object.
void nativeFunctionFactory(LegacyNativeCall& call);

// The dispatchers of the rows.
// Object and Function basics: watch (0) to broadcastMessage (12), the
// Object function and constructor among them (9).
void objectNative(LegacyNativeCall& call);
// Number (kind 4, a native double) and Boolean (kind 5, the native data
// word): valueOf (0), toString (1), the function and constructor (2).
void numberNative(LegacyNativeCall& call);
void booleanNative(LegacyNativeCall& call);
// Date: the calendar getters and setters (their UTC forms at id + 128),
// the text form, the constructor (256) and Date.UTC (257).
void dateNative(LegacyNativeCall& call);
// A Date's time value (milliseconds since 1970 UTC); false for an object
// that is no Date or keeps none.
bool legacyDateTime(const LegacyScriptObject* date, double& time);
// Key (800): the last key's character (0) and code (1), whether a key is
// down (2) or toggled (3), and the access test (4); content that may not
// reach the movie the key went to reads zeros and false.
void keyNative(LegacyNativeCall& call);
// Selection (600): the focused field's selection begin (0), end (1) and
// caret (2), -1 without one; set focus (4) and set selection (5). Getting
// the focus (3) answers null.
void selectionNative(LegacyNativeCall& call);
// The node itself when it is a button, else its first button depth-first.
SObject* findLegacyButtonNode(SObject* node);
// Mouse (5): show (0) and hide (1), answering 1 when the pointer showed.
void mouseNative(LegacyNativeCall& call);
// Any id of 9 asks for a drawing after the event; any id of 2 answers
// whether the running function was entered as a constructor.
void updateAfterEventNative(LegacyNativeCall& call);
void constructorCallNative(LegacyNativeCall& call);
// Stage (666), the input method editor (13), redraw regions (1021) and the
// clip view check (1999): player-wide settings that need no native object.
void stageNative(LegacyNativeCall& call);
void imeNative(LegacyNativeCall& call);
void redrawRegionsNative(LegacyNativeCall& call);
void clipViewCheckNative(LegacyNativeCall& call);
// Button (105): the tab index, depth, scale-9 grid, filters, cached
// surface and blend mode of a placed button's node.
void buttonNative(LegacyNativeCall& call);
// Video (667): the smoothing and deblocking settings of a video clip's
// node; sources, clearing and the decoded size wait for the frame sources.
void videoNative(LegacyNativeCall& call);
// Color (700): set RGB (0), set transform (1), get RGB (2) and get
// transform (3) of the clip its "target" names.
void colorNative(LegacyNativeCall& call);
// ColorTransform (1105, kind 37: eight numbers) and Transform (1106, kind
// 38: a clip's handle).
void colorTransformNative(LegacyNativeCall& call);
void transformNative(LegacyNativeCall& call);
// A hooked row's dispatcher (2150 also serves 2151); false for a class
// number that is no hooked row. Until its folder registers one, each
// method of such a row answers undefined.
bool registerNativeDispatcher(uint32_t classNumber, LegacyNativeDispatcher dispatcher);
// The SharedObject row (2106): the shared-object store's dispatcher.
void sharedObjectNative(LegacyNativeCall& call);
// XMLNode and XML: the constructors, the tree methods, toString, the
// namespace look-ups, createElement, createTextNode, parseXML and the
// LoadVars constructor (ids 0 to 13).
void xmlNative(LegacyNativeCall& call);
// The flat tokenizer's tokens of a text, one plain object each, into an
// array: (text, array, ignoreWhite) -> the final status.
void xmlTokensNative(LegacyNativeCall& call);
// load (0), send (1), sendAndLoad (2) and decode (3) of LoadVars and XML.
void loadVarsNative(LegacyNativeCall& call);
// Array (252): the constructor (0), push to sortOn (1 to 12); the methods
// that change a shared-object data array tell its change recording first.
void arrayNative(LegacyNativeCall& call);
// String (251): the constructor (0), toString to substr (1 to 13) and
// fromCharCode (14).
void stringNative(LegacyNativeCall& call);
// escape, unescape, parseInt, parseFloat, trace and the XML escape (100).
void globalFunctionNative(LegacyNativeCall& call);
// Math (200): abs (0) to isFinite (19).
void mathNative(LegacyNativeCall& call);
// Byte-wise case conversion of this: upper (0), lower (any other id).
void stringCaseNative(LegacyNativeCall& call);
// String, Number, Boolean and Object conversions (0 to 3), and a number's
// text in a radix (4).
void conversionNative(LegacyNativeCall& call);
// (object, names or null, bits to set, bits to clear) on members' attributes.
void memberFlagsNative(LegacyNativeCall& call);
// (object, class number, names, first method id): native functions (0) or
// accessor pairs (1) bound by name, a version prefix giving their bits.
void nativeListNative(LegacyNativeCall& call);
// The privileged player operations: a text (1066), the signed-library
// cache's size and trim (2401), the player's URL check (2198).
void privilegedCommandNative(LegacyNativeCall& call);
void libraryCacheNative(LegacyNativeCall& call);
void playerUrlCheckNative(LegacyNativeCall& call);
inline void registerSharedObjectNative(LegacyNativeDispatcher dispatcher)
{
    registerNativeDispatcher(kNativeClassSharedObject, dispatcher);
}

// Method ids of the rows above.
enum : uint32_t {
    kObjectRegisterClass = 8,
    kObjectConstructor = 9,
    kDateConstructor = 256,
};
