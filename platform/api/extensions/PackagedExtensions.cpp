// platform/api/extensions/PackagedExtensions.cpp: the packaged extensions'
// native functions. They see script values only through the call interface
// (vre.h), as any extension's code does.
#include "platform/api/extensions/PackagedExtensions.h"

#include "platform/api/extensions/ExtensionState.h"

namespace {

// If the value cannot be made, out stays null. A null handle is script null, which the wrappers
// also read as false.
VREObject boolean(bool value)
{
    VREObject out = nullptr;
    vreNewBool(value ? 1 : 0, &out);
    return out;
}

// --- Gestures ---------------------------------------------------------------------------------

VREObject gesturesIsSupported(VREContext, void*, uint32_t, VREObject[])
{
    ++extensions::extensionState().gestureSupportQueries;
    return boolean(false);
}

VREObject gesturesDeferredSupported(VREContext, void*, uint32_t, VREObject[])
{
    return boolean(false);
}

// The edges are kept; no system takes them here.
VREObject gesturesSetDeferred(VREContext, void*, uint32_t argc, VREObject argv[])
{
    uint32_t edges = 0;
    // A missing or unconvertible argument leaves the edges recorded before as they were. The low
    // four bits are kept: 18 (binary 10010) is stored as 2.
    if (argc >= 1 && vreObjectToUint32(argv[0], &edges) == VRE_OK)
        extensions::extensionState().deferredEdges = edges & 15u;
    return boolean(false);
}

// The wrappers look these names up as text, so each must match the string passed to call exactly.
// Both extensions can have an "isSupported" because each context holds its own function map.
const VRENamedFunction kGestureFunctions[] = {
    { reinterpret_cast<const uint8_t*>("isSupported"), nullptr, gesturesIsSupported },
    { reinterpret_cast<const uint8_t*>("isDeferredScreenEdgesSupported"), nullptr,
        gesturesDeferredSupported },
    { reinterpret_cast<const uint8_t*>("setDeferredScreenEdges"), nullptr, gesturesSetDeferred },
};

void gesturesContext(void*, const uint8_t*, VREContext, uint32_t* count, const VRENamedFunction** functions)
{
    *count = sizeof kGestureFunctions / sizeof kGestureFunctions[0];
    *functions = kGestureFunctions;
}

// The contexts have no native data of their own, so there is nothing to free when one is disposed.
void noContextFinalizer(VREContext)
{
}

// --- Letterbox --------------------------------------------------------------------------------

VREObject letterboxIsSupported(VREContext, void*, uint32_t, VREObject[])
{
    ++extensions::extensionState().letterboxSupportQueries;
    return boolean(true);
}

// size, colour (RGB in an int) and alpha, as the wrapper passes them.
bool readPair(uint32_t argc, VREObject argv[], extensions::LetterboxPair& pair)
{
    // All three values are read into locals first. A failure on the third argument therefore
    // leaves pair untouched, not half changed; fewer than three arguments fail before any
    // conversion, and extra ones are ignored.
    double size = 0, alpha = 1;
    int32_t color = 0;
    if (argc < 3 || vreObjectToDouble(argv[0], &size) != VRE_OK || vreObjectToInt32(argv[1], &color) != VRE_OK
        || vreObjectToDouble(argv[2], &alpha) != VRE_OK)
        return false;
    // The top byte of the colour is dropped, as alpha comes separately. The cast to unsigned makes
    // negative ints work: -1 becomes 0xFFFFFF.
    pair = { size, uint32_t(color) & 0xFFFFFFu, alpha };
    return true;
}

VREObject letterboxSetHorizontal(VREContext, void*, uint32_t argc, VREObject argv[])
{
    extensions::ExtensionState& state = extensions::extensionState();
    // The call is counted before its arguments are read, so one with unusable arguments still
    // counts though it changes no bars.
    ++state.letterboxCalls;
    readPair(argc, argv, state.horizontal);
    // A null handle is valid as a result and reaches script as null.
    return nullptr;
}

VREObject letterboxSetVertical(VREContext, void*, uint32_t argc, VREObject argv[])
{
    extensions::ExtensionState& state = extensions::extensionState();
    ++state.letterboxCalls;
    readPair(argc, argv, state.vertical);
    return nullptr;
}

const VRENamedFunction kLetterboxFunctions[] = {
    { reinterpret_cast<const uint8_t*>("isSupported"), nullptr, letterboxIsSupported },
    { reinterpret_cast<const uint8_t*>("setHorizontalLetterbox"), nullptr, letterboxSetHorizontal },
    { reinterpret_cast<const uint8_t*>("setVerticalLetterbox"), nullptr, letterboxSetVertical },
};

void letterboxContext(void*, const uint8_t*, VREContext, uint32_t* count, const VRENamedFunction** functions)
{
    *count = sizeof kLetterboxFunctions / sizeof kLetterboxFunctions[0];
    *functions = kLetterboxFunctions;
}

} // namespace

extern "C" {

// The function is found by name at run time, so it needs C linkage and a signature equal to
// VREInitializer. What it stores is kept by the extension record: gesturesContext then runs for
// each new context and fills in its three functions.
void GesturesInitializer(
    void** extData, VREContextInitializer* ctxInitializer, VREContextFinalizer* ctxFinalizer)
{
    *extData = nullptr;
    *ctxInitializer = gesturesContext;
    *ctxFinalizer = noContextFinalizer;
}

void GesturesFinalizer(void*)
{
}

void LetterboxInitializer(
    void** extData, VREContextInitializer* ctxInitializer, VREContextFinalizer* ctxFinalizer)
{
    *extData = nullptr;
    *ctxInitializer = letterboxContext;
    *ctxFinalizer = noContextFinalizer;
}

void LetterboxFinalizer(void*)
{
}
}
