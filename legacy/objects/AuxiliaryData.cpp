// legacy/objects/AuxiliaryData.cpp
#include "legacy/objects/AuxiliaryData.h"

#include "runtime/gc/GC.h"

#include <cstdlib>
#include <utility>

AuxiliaryData* AuxiliaryData::create(VHgc::GC* gc)
{
    return new (gc, VHgc::AllocHasPointers | VHgc::AllocFinalized) AuxiliaryData();
}

AuxiliaryData::~AuxiliaryData()
{
    // An owner that dies in the same sweep as its record, or at the heap's
    // teardown, may not touch the record; the native data it could not
    // release goes here, without the object.
    if (LegacyReleaseFunction release = std::exchange(releaseFunction, nullptr))
        release(nullptr, nativeData);
    std::free(registeredName);
    registeredName = nullptr;
}
