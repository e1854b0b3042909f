// platform/ios/text/DeviceFontFace.cpp
#include "platform/ios/text/DeviceFontFace.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"

namespace {

struct FaceFiles {
    const char* name;
    // Regular, bold, italic, bold italic.
    const char* files[4];
};

constexpr const char* kLiberationDir = "/usr/share/fonts/truetype/liberation2/";

const FaceFiles kFaces[] = {
    { "Liberation Sans",
        { "LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
            "LiberationSans-BoldItalic.ttf" } },
    { "Helvetica",
        { "LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
            "LiberationSans-BoldItalic.ttf" } },
};

} // namespace

DeviceFontFace::~DeviceFontFace()
{
    fontengine::fontClose(instance);
    if (accessor)
        fontengine::fontFileDestroy(accessor);
}

DeviceFontFace* openDeviceFontFace(const char* name, bool bold, bool italic)
{
    if (!name)
        return nullptr;
    const FaceFiles* face = nullptr;
    for (const FaceFiles& each : kFaces)
        if (std::strcmp(each.name, name) == 0)
            face = &each;
    if (!face)
        return nullptr;
    std::ifstream in(
        std::string(kLiberationDir) + face->files[(bold ? 1 : 0) + (italic ? 2 : 0)], std::ios::binary);
    if (!in)
        return nullptr;
    auto result = std::make_unique<DeviceFontFace>();
    result->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fontengine::FontStatus status = 0;
    fontengine::FontAllocator* allocator = fontengine::fontHeapAllocator();
    result->accessor = fontengine::fontFileFromMemory(
        allocator, &status, result->bytes.data(), int64_t(result->bytes.size()), nullptr);
    if (result->accessor)
        result->instance = fontengine::fontOpenDefault(allocator, &status, result->accessor, 0);
    if (!result->instance || fontengine::fontFailed(&status))
        return nullptr;
    result->unitsPerEm = fontengine::fontGetUnitsPerEm(&status, result->instance);
    if (result->unitsPerEm <= 0)
        return nullptr;
    return result.release();
}
