// render/bitmap/filters/FilterRecords.h
//
// The movie records of the native filters, each kind's fields read in
// stream order from the list reader's bytes.
#pragma once

#include "render/bitmap/filters/BitmapFilter.h"
#include "render/software/filters/FilterRecordBytes.h"

#include <cstdint>

// A new filter of type (0 to 7) with its record read from bytes; null for
// any other type, which reads nothing.
SBitmapFilter* readFilterRecord(uint32_t type, FilterRecordBytes& bytes);
