// player/display/tests/records/fuzz/MorphRecordsFuzz.cpp: DefineMorphShape and
// DefineMorphShape2 bodies into a node's fills and edges at a ratio.
#include "player/display/tests/records/fuzz/ShapeFuzzDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int32_t kCodes[] = { 46, 84 };
    return shapefuzz::run(data, size, kCodes, 2);
}
