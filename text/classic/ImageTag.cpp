// text/classic/ImageTag.cpp
#include "text/classic/ImageTag.h"

namespace {

// Only these exact spellings count; "x.Jpg" is a symbol name.
constexpr const char* kFileExtensions[] = { ".jpg", ".qmv", ".JPG", ".QMV", ".png", ".PNG", ".gif", ".GIF" };

} // namespace

bool ImageTag::namesFile(const std::string& src)
{
    for (const char* extension : kFileExtensions)
        if (src.find(extension) != std::string::npos)
            return true;
    return false;
}
