// runtime/vm/exec/TqbRecords.h
//
// The kind bytes and flag bits of the records of a TQB block (the writer's
// side is tools/libgen/tqb.py).
#pragma once

#include <cstdint>

namespace tvmplus {

// Namespace records.
enum TqbNamespaceKind : uint8_t {
    kTqbNsPrivate = 0x05,
    kTqbNsNamespace = 0x08,
    kTqbNsPackage = 0x16,
    kTqbNsPackageInternal = 0x17,
    kTqbNsProtected = 0x18,
    kTqbNsExplicit = 0x19,
    kTqbNsStaticProtected = 0x1A,
};

// Multiname records; "A" forms name attributes, "L" forms take their name
// (and rtqname forms their namespace) at run time.
enum TqbMultinameKind : uint8_t {
    kTqbQName = 0x07,
    kTqbQNameA = 0x0D,
    kTqbRtqName = 0x0F,
    kTqbRtqNameA = 0x10,
    kTqbRtqNameL = 0x11,
    kTqbRtqNameLA = 0x12,
    kTqbMultiname = 0x09,
    kTqbMultinameA = 0x0E,
    kTqbMultinameL = 0x1B,
    kTqbMultinameLA = 0x1C,
    kTqbTypeName = 0x1D,
};

// Method records: the flags byte.
enum TqbMethodFlag : uint8_t {
    kTqbMethodNeedArguments = 0x01,
    kTqbMethodNeedActivation = 0x02,
    kTqbMethodNeedRest = 0x04,
    kTqbMethodHasOptional = 0x08,
    kTqbMethodIgnoreRest = 0x10,
    kTqbMethodNative = 0x20,
    kTqbMethodSetsDxns = 0x40,
    kTqbMethodHasParamNames = 0x80,
};

// Instance records: the flags byte.
enum TqbInstanceFlag : uint8_t {
    kTqbInstanceSealed = 0x01,
    kTqbInstanceFinal = 0x02,
    kTqbInstanceInterface = 0x04,
    kTqbInstanceProtectedNs = 0x08,
};

// Trait records: kind in the low four bits, attributes above.
enum TqbTraitKind : uint8_t {
    kTqbTraitSlot = 0,
    kTqbTraitMethod = 1,
    kTqbTraitGetter = 2,
    kTqbTraitSetter = 3,
    kTqbTraitClass = 4,
    kTqbTraitConst = 6,
};
inline constexpr uint8_t kTqbTraitKindMask = 0x0F;
inline constexpr uint8_t kTqbTraitFinal = 0x10;
inline constexpr uint8_t kTqbTraitOverride = 0x20;
inline constexpr uint8_t kTqbTraitMetadata = 0x40;

// Interface lists are refused from this many entries on.
inline constexpr uint32_t kTqbMaxInterfaces = uint32_t(1) << 28;

} // namespace tvmplus
