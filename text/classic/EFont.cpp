// text/classic/EFont.cpp
#include "text/classic/EFont.h"

#include <cstring>

namespace {

constexpr int32_t kMaxFaceNameBytes = 127;

EFont::Factory g_fontFactory = nullptr;

// The font of a field with no platform text renderer: names only, so formats
// still compare and copy; there is no platform font to drop.
class NamesOnlyFont final : public EFont {
public:
    explicit NamesOnlyFont(ECharFormat* owner)
        : EFont(owner)
    {
    }
    void setFace(const char* name, int version) override { setFaceName(name, version); }
    void copyFrom(const EFont& other) override { copyNames(other); }
    void refresh() override { }
};

} // namespace

void EFont::setFactory(Factory factory)
{
    g_fontFactory = factory;
}

EFont* EFont::create(ECharFormat* owner)
{
    return g_fontFactory ? g_fontFactory(owner) : new NamesOnlyFont(owner);
}

void EFont::setFaceName(const char* name, int version)
{
    faceName = "";
    faceNameUtf8 = "";
    VexaString& target = version <= 5 ? faceName : faceNameUtf8;
    target.setChars(name ? name : "", kMaxFaceNameBytes);
}

void EFont::copyNames(const EFont& other)
{
    faceName = other.faceName;
    faceNameUtf8 = other.faceNameUtf8;
}

bool EFont::namesEqual(const EFont& other) const
{
    return faceName == other.faceName && faceNameUtf8 == other.faceNameUtf8;
}
