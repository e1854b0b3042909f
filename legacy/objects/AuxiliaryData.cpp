// legacy/objects/AuxiliaryData.cpp
#include "legacy/objects/AuxiliaryData.h"

#include "runtime/gc/GC.h"

#include <cstdlib>

AuxiliaryData* AuxiliaryData::create(VHgc::GC* gc)
{
    return new (gc, VHgc::AllocHasPointers | VHgc::AllocFinalized) AuxiliaryData();
}

AuxiliaryData::~AuxiliaryData()
{
    std::free(registeredName);
    registeredName = nullptr;
}
