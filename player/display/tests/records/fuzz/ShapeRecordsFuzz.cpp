// player/display/tests/records/fuzz/ShapeRecordsFuzz.cpp: DefineShape, DefineShape2, 3
// and 4 bodies into a node's fills and edges.
#include "player/display/tests/records/fuzz/ShapeFuzzDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int32_t kCodes[] = { 2, 22, 32, 83 };
    return shapefuzz::run(data, size, kCodes, 4);
}
