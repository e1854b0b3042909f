// media/jpegxr/JxrPixelFormats.cpp
#include "media/jpegxr/JxrPixelFormats.h"

#include <cstring>

namespace jpegxr {

namespace {
// By index: GUID byte, colour format, bit depth, channels, alpha.
constexpr JxrPixelFormat kFormats[kJxrPixelFormatCount] = {
    { 0x0D, kRgb, kBd8, 3, false }, // 0
    { 0x0C, kRgb, kBd8, 3, false }, // 1
    { 0x0E, kRgb, kBd8, 3, false }, // 2
    { 0x15, kRgb, kBd16, 3, false }, // 3
    { 0x12, kRgb, kBd16S, 3, false }, // 4
    { 0x3B, kRgb, kBd16F, 3, false }, // 5
    { 0x18, kRgb, kBd32S, 3, false }, // 6
    { 0x40, kRgb, kBd16S, 3, false }, // 7
    { 0x42, kRgb, kBd16F, 3, false }, // 8
    { 0x41, kRgb, kBd32S, 3, false }, // 9
    { 0x1B, kRgb, kBd32F, 3, false }, // 10
    { 0x0F, kRgb, kBd8, 4, true }, // 11
    { 0x16, kRgb, kBd16, 4, true }, // 12
    { 0x1D, kRgb, kBd16S, 4, true }, // 13
    { 0x3A, kRgb, kBd16F, 4, true }, // 14
    { 0x1E, kRgb, kBd32S, 4, true }, // 15
    { 0x19, kRgb, kBd32F, 4, true }, // 16
    { 0x10, kRgb, kBd8, 4, true }, // 17
    { 0x17, kRgb, kBd16, 4, true }, // 18
    { 0x1A, kRgb, kBd32F, 4, true }, // 19
    { 0x1C, kCmyk, kBd8, 4, false }, // 20
    { 0x2C, kCmyk, kBd8, 5, true }, // 21
    { 0x1F, kCmyk, kBd16, 4, false }, // 22
    { 0x2D, kCmyk, kBd16, 5, true }, // 23
    { 0x20, kNComponent, kBd8, 3, false }, // 24
    { 0x21, kNComponent, kBd8, 4, false }, // 25
    { 0x22, kNComponent, kBd8, 5, false }, // 26
    { 0x23, kNComponent, kBd8, 6, false }, // 27
    { 0x24, kNComponent, kBd8, 7, false }, // 28
    { 0x25, kNComponent, kBd8, 8, false }, // 29
    { 0x2E, kNComponent, kBd8, 4, true }, // 30
    { 0x2F, kNComponent, kBd8, 5, true }, // 31
    { 0x30, kNComponent, kBd8, 6, true }, // 32
    { 0x31, kNComponent, kBd8, 7, true }, // 33
    { 0x32, kNComponent, kBd8, 8, true }, // 34
    { 0x33, kNComponent, kBd8, 9, true }, // 35
    { 0x26, kNComponent, kBd16, 3, false }, // 36
    { 0x27, kNComponent, kBd16, 4, false }, // 37
    { 0x28, kNComponent, kBd16, 5, false }, // 38
    { 0x29, kNComponent, kBd16, 6, false }, // 39
    { 0x2A, kNComponent, kBd16, 7, false }, // 40
    { 0x2B, kNComponent, kBd16, 8, false }, // 41
    { 0x34, kNComponent, kBd16, 4, true }, // 42
    { 0x35, kNComponent, kBd16, 5, true }, // 43
    { 0x36, kNComponent, kBd16, 6, true }, // 44
    { 0x37, kNComponent, kBd16, 7, true }, // 45
    { 0x38, kNComponent, kBd16, 8, true }, // 46
    { 0x39, kNComponent, kBd16, 9, true }, // 47
    { 0x08, kYOnly, kBd8, 1, false }, // 48
    { 0x0B, kYOnly, kBd16, 1, false }, // 49
    { 0x13, kYOnly, kBd16S, 1, false }, // 50
    { 0x3E, kYOnly, kBd16F, 1, false }, // 51
    { 0x3F, kYOnly, kBd32S, 1, false }, // 52
    { 0x11, kYOnly, kBd32F, 1, false }, // 53
    { 0x05, kYOnly, kBd1White1, 1, false }, // 54
    { 0x09, kRgb, kBd5, 3, false }, // 55
    { 0x0A, kRgb, kBd565, 3, false }, // 56
    { 0x14, kRgb, kBd10, 3, false }, // 57
    { 0x3D, kRgbe, kBd8, 3, false }, // 58
    { 0x54, kCmykDirect, kBd8, 4, false }, // 59
    { 0x55, kCmykDirect, kBd16, 4, false }, // 60
    { 0x56, kCmykDirect, kBd8, 5, true }, // 61
    { 0x43, kCmykDirect, kBd16, 5, true }, // 62
    { 0x44, kYuv420, kBd8, 3, false }, // 63
    { 0x45, kYuv422, kBd8, 3, false }, // 64
    { 0x46, kYuv422, kBd10, 3, false }, // 65
    { 0x47, kYuv422, kBd16, 3, false }, // 66
    { 0x48, kYuv444, kBd8, 3, false }, // 67
    { 0x49, kYuv444, kBd10, 3, false }, // 68
    { 0x4A, kYuv444, kBd16, 3, false }, // 69
    { 0x4B, kYuv444, kBd16S, 3, false }, // 70
    { 0x4C, kYuv420, kBd8, 4, true }, // 71
    { 0x4D, kYuv422, kBd8, 4, true }, // 72
    { 0x4E, kYuv422, kBd10, 4, true }, // 73
    { 0x4F, kYuv422, kBd16, 4, true }, // 74
    { 0x50, kYuv444, kBd8, 4, true }, // 75
    { 0x51, kYuv444, kBd10, 4, true }, // 76
    { 0x52, kYuv444, kBd16, 4, true }, // 77
    { 0x53, kYuv444, kBd16S, 4, true }, // 78
};
} // namespace

// Returns a reference into the constant table, so it stays valid for the life of the program. The
// index must be 0 to 78. kJxrNoPixelFormat (80) lies past the last row, so a result of
// jxrPixelFormatIndexOf has to be compared with it before it is passed here.
const JxrPixelFormat& jxrPixelFormat(int index)
{
    // A row's position is its index, so inserting or moving a row renumbers the formats after it.
    return kFormats[index];
}

// Reads 16 bytes from guid, so the caller must supply a whole GUID. The shared 15 bytes are tested
// first, then the last one, which alone tells the rows apart.
int jxrPixelFormatIndexOf(const uint8_t* guid)
{
    // sizeof gives 15 because the prefix is an array; on guid, a pointer parameter, it would give
    // the size of a pointer.
    if (std::memcmp(guid, kJxrPixelFormatGuidPrefix, sizeof kJxrPixelFormatGuidPrefix) != 0)
        return kJxrNoPixelFormat;
    // The last bytes of the 79 rows are all different, so the first match is the only one. A last
    // byte of 0x0F stops at i = 11, while 0x06 is in no row and runs the loop out. A new row needs
    // a byte of its own, or the later of the two could not be found.
    for (int i = 0; i < kJxrPixelFormatCount; ++i)
        if (kFormats[i].guidLastByte == guid[15])
            return i;
    // The value is 80, not the row count of 79, so callers must test for the constant.
    return kJxrNoPixelFormat;
}

// The reverse of jxrPixelFormatIndexOf: for an index of 0 to 78, the GUID written here leads back
// to the same index. The buffer must hold 16 bytes.
void jxrPixelFormatGuid(int index, uint8_t guid[16])
{
    std::memcpy(guid, kJxrPixelFormatGuidPrefix, sizeof kJxrPixelFormatGuidPrefix);
    // The copy above fills places 0 to 14, which leaves this one to tell the formats apart.
    guid[15] = kFormats[index].guidLastByte;
}

} // namespace jpegxr
