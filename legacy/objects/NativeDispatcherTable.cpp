// legacy/objects/NativeDispatcherTable.cpp: the class-number table, the
// making of native function objects and the TXnative factory.
#include "legacy/objects/NativeDispatcherTable.h"

#include "legacy/objects/LegacyClipLoad.h"
#include "legacy/objects/LegacyFileReference.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacySound.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/PlayerLegacyTimers.h"
#include "player/core/platform/LegacyCapabilities.h"

#include <array>
#include <atomic>
#include <cmath>

namespace {

// The classes whose dispatcher lives in a folder above this one: that
// folder registers it at start-up, and until then each method answers
// undefined. 2151 shares 2150's dispatcher.
constexpr std::array<uint32_t, 27> kHookedClasses {
    kNativeClassNetConnection,
    kNativeClassNetStream,
    kNativeClassNetGroup,
    kNativeClassCamera,
    kNativeClassMicrophone,
    kNativeClassSharedObject,
    kNativeClassTextRendering,
    kNativeClassLocalConnection,
    kNativeClassSecurity,
    kNativeClassXMLSocket,
    kNativeClassExternalInterface,
    kNativeClassBitmapData,
    kNativeClassDropShadowFilter,
    kNativeClassBlurFilter,
    kNativeClassGlowFilter,
    kNativeClassBevelFilter,
    kNativeClassGradientFilters,
    kNativeClassConvolutionFilter,
    kNativeClassColorMatrixFilter,
    kNativeClassDisplacementMapFilter,
    kNativeClassFilterClone,
    kNativeClassDrawing,
    kNativeClassMovieClip,
    kNativeClassTextField,
    kNativeClassTextFormat,
    kNativeClassStyleSheet,
    kNativeClassTextSnapshot,
};

// Maps class numbers to the functions that carry out native methods. Each hooked class has one
// slot here, at the same index as its number in kHookedClasses, and starts empty until
// registerNativeDispatcher fills it. The rows of kRows point at hookedNative, which reads the slot
// on every call, so a function made before registration works as soon as the slot is filled.
// makeNativeFunction joins a row's dispatcher with a method id to form a script function.
std::array<std::atomic<LegacyNativeDispatcher>, kHookedClasses.size()> g_hooks {};

// constexpr, so that hookedNative can find its slot while compiling; registerNativeDispatcher
// makes the same search at run time. -1 means the class takes no hook.
constexpr int hookSlot(uint32_t classNumber)
{
    for (size_t i = 0; i < kHookedClasses.size(); ++i)
        if (kHookedClasses[i] == classNumber)
            return int(i);
    return -1;
}

template <uint32_t ClassNumber> void hookedNative(LegacyNativeCall& call)
{
    // A row that names a class outside kHookedClasses stops the build here instead of indexing
    // slot -1.
    static_assert(hookSlot(ClassNumber) >= 0);
    // The acquire load pairs with the release store in registerNativeDispatcher, so a thread that
    // sees the dispatcher also sees what was set up before it was registered. An empty slot leaves
    // the call's result untouched.
    if (LegacyNativeDispatcher dispatcher = g_hooks[hookSlot(ClassNumber)].load(std::memory_order_acquire))
        dispatcher(call);
}

// A class whose natives are not built yet, and the reserved 2107: every
// method leaves the result undefined.
void inertNative(LegacyNativeCall&)
{
}

// setInterval (0), clearInterval (1) and setTimeout (2).
void intervalTimerNative(LegacyNativeCall& call)
{
    // Higher method ids are ignored, which also keeps the narrowing to int within range.
    if (call.methodId <= PlayerLegacyTimers::kSetTimeout)
        call.player->legacyTimers().legacyTimerNative(call, int(call.methodId));
}

// The size must equal the number of rows. Too small a size does not compile, while too large a one
// leaves zero-filled rows that would match class number 0 and offer a null dispatcher.
constexpr std::array<NativeDispatcherEntry, 68> kRows { {
    { kNativeClassObject, objectNative }, { kNativeClassButton, buttonNative }, { 667, videoNative }, // Video
    { kNativeClassTextField, hookedNative<kNativeClassTextField> },
    { kNativeClassStyleSheet, hookedNative<kNativeClassStyleSheet> },
    { kNativeClassTextFormat, hookedNative<kNativeClassTextFormat> }, { kNativeClassNumber, numberNative },
    { kNativeClassBoolean, booleanNative }, { kNativeClassIntervalTimers, intervalTimerNative },
    { 251, stringNative }, // String
    { 252, arrayNative }, // Array
    { kNativeClassXML, xmlNative }, // XMLNode and XML
    { 1999, clipViewCheckNative }, // clip view check
    { kNativeClassNetConnection, hookedNative<kNativeClassNetConnection> },
    { kNativeClassNetStream, hookedNative<kNativeClassNetStream> },
    { kNativeClassNetGroup, hookedNative<kNativeClassNetGroup> },
    { kNativeClassCamera, hookedNative<kNativeClassCamera> },
    { kNativeClassMicrophone, hookedNative<kNativeClassMicrophone> },
    { kNativeClassSharedObject, sharedObjectNative }, { 2107, inertNative }, // reserved
    { kNativeClassTextRendering, hookedNative<kNativeClassTextRendering> },
    { kNativeClassTextRendering + 1, hookedNative<kNativeClassTextRendering> },
    { kNativeClassLocalConnection, hookedNative<kNativeClassLocalConnection> },
    { kNativeClassFileReference, legacyfilereference::nativeMethod },
    { kNativeClassFileReferenceList, legacyfilereference::listMethod },
    { 13, imeNative }, // input method editor
    { kNativeClassSecurity, hookedNative<kNativeClassSecurity> }, { 666, stageNative }, // Stage
    { kNativeClassDrawing, hookedNative<kNativeClassDrawing> },
    { kNativeClassBitmapData, hookedNative<kNativeClassBitmapData> },
    { kNativeClassDropShadowFilter, hookedNative<kNativeClassDropShadowFilter> },
    { kNativeClassBlurFilter, hookedNative<kNativeClassBlurFilter> },
    { kNativeClassGlowFilter, hookedNative<kNativeClassGlowFilter> },
    { kNativeClassColorTransform, colorTransformNative }, { kNativeClassTransform, transformNative },
    { kNativeClassBevelFilter, hookedNative<kNativeClassBevelFilter> },
    { kNativeClassGradientFilters, hookedNative<kNativeClassGradientFilters> },
    { kNativeClassConvolutionFilter, hookedNative<kNativeClassConvolutionFilter> },
    { kNativeClassColorMatrixFilter, hookedNative<kNativeClassColorMatrixFilter> },
    { kNativeClassDisplacementMapFilter, hookedNative<kNativeClassDisplacementMapFilter> },
    { kNativeClassFilterClone, hookedNative<kNativeClassFilterClone> },
    { 2401, libraryCacheNative }, // signed-library cache
    { 2198, playerUrlCheckNative }, // player URL check
    { 100, globalFunctionNative }, // URL escaping, number parsing, trace
    { 1021, redrawRegionsNative }, // redraw regions
    { 1066, privilegedCommandNative }, // privileged text
    { kNativeClassTextSnapshot, hookedNative<kNativeClassTextSnapshot> }, { kNativeClassDate, dateNative },
    { 200, mathNative }, // Math
    { 102, stringCaseNative }, // string case conversion
    { 2, constructorCallNative }, // constructor-call test
    { 3, conversionNative }, // conversion functions
    { 1, memberFlagsNative }, // member-attribute setter
    { 4, nativeListNative }, // native method installer
    { 9, updateAfterEventNative }, // update after event
    { kNativeClassColor, colorNative }, { 800, keyNative }, // Key
    { kNativeClassMovieClip, hookedNative<kNativeClassMovieClip> }, { 5, mouseNative }, // Mouse
    { kCapabilitiesNativeClass, capabilitiesNative }, { 500, soundNative }, // Sound
    { kNativeClassXMLTokens, xmlTokensNative }, { kNativeClassLoadVars, loadVarsNative },
    { kNativeClassXMLSocket, hookedNative<kNativeClassXMLSocket> }, { 600, selectionNative }, // Selection
    { 112, movieClipLoaderNative }, // MovieClipLoader
    { kNativeClassExternalInterface, hookedNative<kNativeClassExternalInterface> },
    { 15, policyResolverNative }, // policy resolver
} };

// Truncated toward zero and saturated: NaN and negatives give 0.
uint32_t toSaturatedUint32(double value)
{
    // Written as a negated comparison because NaN fails every comparison and so lands here with
    // zero and the negatives.
    if (!(value > 0))
        return 0;
    // Larger values and infinity stop here, since converting them to uint32_t would be undefined.
    // For example, 5000000000 gives 0xFFFFFFFF, and 3.9 passes on to become 3.
    if (value >= 4294967295.0)
        return 0xFFFFFFFFu;
    return uint32_t(std::trunc(value));
}

// A linear search in which the first matching row wins. The answer is an index into kRows, or -1,
// which callers must test before they use it.
int32_t scanRows(uint32_t classNumber)
{
    for (size_t row = 0; row < kRows.size(); ++row)
        if (uint32_t(kRows[row].classNumber) == classNumber)
            return int32_t(row);
    return -1;
}

} // namespace

std::span<const NativeDispatcherEntry> nativeDispatcherTable()
{
    return kRows;
}

// Takes only numbers listed in kHookedClasses and returns false for others. A class that shares
// another's dispatcher has no slot of its own, so registration must use the listed number. A
// second registration replaces the first.
bool registerNativeDispatcher(uint32_t classNumber, LegacyNativeDispatcher dispatcher)
{
    const int slot = hookSlot(classNumber);
    if (slot < 0)
        return false;
    g_hooks[slot].store(dispatcher, std::memory_order_release);
    return true;
}

// An ordinary function around the hook, so the shared-object dispatcher can be named outside this
// file, where hookedNative is not visible.
void sharedObjectNative(LegacyNativeCall& call)
{
    hookedNative<kNativeClassSharedObject>(call);
}

// Searches afresh each time and leaves the player's remembered rows alone. For a hooked class it
// returns the forwarding function, so a non-null answer does not prove that a dispatcher is
// registered.
LegacyNativeDispatcher findNativeDispatcher(uint32_t classNumber)
{
    const int32_t row = scanRows(classNumber);
    return row < 0 ? nullptr : kRows[row].dispatcher;
}

int32_t CorePlayer::nativeClassRow(uint32_t classNumber)
{
    // One lookup both finds and inserts. The 0 is a placeholder that is overwritten at once for a
    // new entry; a miss is remembered as -1, so unknown numbers are not searched for again.
    const auto [entry, added] = m_nativeClassRows.try_emplace(classNumber, 0);
    if (added)
        entry->second = scanRows(classNumber);
    return entry->second;
}

// Reports what nativeClassRow has stored, without searching. False means the number was never
// asked for and leaves row unset; true may still deliver -1 for a class known to be missing.
bool CorePlayer::rememberedNativeClassRow(uint32_t classNumber, int32_t* row) const
{
    const auto found = m_nativeClassRows.find(classNumber);
    if (found == m_nativeClassRows.end())
        return false;
    *row = found->second;
    return true;
}

void CorePlayer::makeNativeFunction(
    uint32_t classNumber, uint32_t methodId, bool constructor, ScriptAtom* out)
{
    const int32_t row = nativeClassRow(classNumber);
    // An unknown class leaves out as the caller set it, and no object is made.
    if (row < 0)
        return;
    LegacyScriptObject* function = newLegacyObject(0);
    *out = ScriptAtom::object(function);
    // A constructor also gets a fresh prototype object, with the two linked to each other through
    // the prototype and constructor members.
    if (constructor) {
        LegacyScriptObject* prototype = newLegacyObject(0);
        setProtoFromGlobalClassName(prototype, "Object", false);
        if (!prototype->recordsChanges())
            prototype->setMember(m_names.constructor, ScriptAtom::object(function), 3);
        function->setMember(m_names.prototype, ScriptAtom::object(prototype), 3);
    }
    function->setNativeFunction(kRows[row].dispatcher);
    // The method id is stored as the pointer's value, not as an address, so it must never be
    // dereferenced.
    function->setNativeData(reinterpret_cast<void*>(uintptr_t(methodId)));
    setProtoFromGlobalClassName(function, "Function", true);
}

// Method 1 makes constructors, and other method ids make plain functions. With the arguments 112
// and 100 the new function runs movieClipLoaderNative with method 100, its loadClip.
void nativeFunctionFactory(LegacyNativeCall& call)
{
    // Any other argument count leaves the result as it was.
    if (call.argumentCount != 2)
        return;
    // Both numbers are saturated, not wrapped: -1 becomes 0, and a huge class number stays huge
    // and finds no row.
    const uint32_t classNumber = toSaturatedUint32(call.player->toNumber(call.arguments[0], false));
    const uint32_t methodId = toSaturatedUint32(call.player->toNumber(call.arguments[1], false));
    call.player->makeNativeFunction(classNumber, methodId, call.methodId == 1, &call.result);
}
