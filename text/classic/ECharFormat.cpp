// text/classic/ECharFormat.cpp
#include "text/classic/ECharFormat.h"

#include <cstring>

#include "text/classic/EDevice.h"
#include "text/classic/EFont.h"

namespace {

// Keeps a text format as a value with its own font object and a cache of font metrics. Copying
// writes the other format's font contents into the font already owned, so two formats never share
// one. The setters end in invalidateMetrics, and updateMetrics later asks a device for fresh
// numbers. The comparisons leave the valid bit out, so a measured and an unmeasured format can be
// equal.
void copyTarget(char* target, const char* text)
{
    // strncpy writes no terminator for a text of 31 bytes or more; the zero fill supplies it.
    std::memset(target, 0, ECharFormat::kTargetCapacity);
    if (text)
        std::strncpy(target, text, ECharFormat::kMaxTargetBytes);
}

} // namespace

ECharFormat::ECharFormat()
    : font(EFont::create(this))
{
}

ECharFormat::ECharFormat(const ECharFormat& other)
    : font(EFont::create(this))
{
    // Needs the font created above, since copyFrom writes into it.
    copyFrom(other);
}

ECharFormat& ECharFormat::operator=(const ECharFormat& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

ECharFormat::~ECharFormat()
{
    font->release();
}

void ECharFormat::copyFrom(const ECharFormat& other)
{
    if (this == &other)
        return;
    font->copyFrom(*other.font);
    copyTarget(target, other.target);
    url = other.url;
    imageHtml = other.imageHtml;
    flags = other.flags;
    color = other.color;
    size = other.size;
    letterSpacing = other.letterSpacing;
    ascent = other.ascent;
    descent = other.descent;
    tabUnit = other.tabUnit;
}

// Code that writes a field such as size directly must call this too, or updateMetrics returns
// early and the old numbers stay.
void ECharFormat::invalidateMetrics()
{
    ascent = descent = tabUnit = -1;
    flags &= ~kMetricsValid;
}

void ECharFormat::setUrl(const char* text, bool keepFull)
{
    url = text ? text : "";
    if (!keepFull)
        url.truncate(kShortUrlBytes);
    invalidateMetrics();
}

void ECharFormat::setTarget(const char* text)
{
    copyTarget(target, text);
    invalidateMetrics();
}

void ECharFormat::setFace(const char* name, int version)
{
    font->setFace(name, version);
    invalidateMetrics();
}

void ECharFormat::set(const char* face, int32_t newSize, uint32_t newFlags, uint32_t newColor, int version)
{
    font->setFace(face, version);
    color = newColor;
    size = newSize;
    flags = newFlags;
    copyTarget(target, "");
    url = "";
    imageHtml = "";
    // Must come after flags is assigned, as newFlags may carry kMetricsValid. letterSpacing keeps
    // its old value.
    invalidateMetrics();
}

// The numbers first: interning compares a format with every entry of the
// table, and most entries differ in one of them.
bool ECharFormat::sameAppearance(const ECharFormat& other) const
{
    return size == other.size && (flags & ~kMetricsValid) == (other.flags & ~kMetricsValid)
        && color == other.color && letterSpacing == other.letterSpacing && font->namesEqual(*other.font);
}

bool ECharFormat::operator==(const ECharFormat& other) const
{
    if (size != other.size || (flags & ~kMetricsValid) != (other.flags & ~kMetricsValid)
        || color != other.color || letterSpacing != other.letterSpacing)
        return false;
    // Links differ most often among formats that look alike. Both texts are
    // set from C strings, so their lengths are their strlen.
    if (url.length() != other.url.length() || imageHtml.length() != other.imageHtml.length())
        return false;
    return url == other.url && imageHtml == other.imageHtml && font->namesEqual(*other.font)
        && VexaString::stringsEqualNoCase(target, other.target);
}

void ECharFormat::updateMetrics(EDevice* device, int version)
{
    if (flags & kMetricsValid)
        return;
    if (device) {
        // selectFormat compares addresses only. Without this, a format edited in place and still
        // selected would look unchanged, and the device would not react to the edit.
        device->forgetFormat();
        device->selectFormat(this, version);
        device->getFontMetrics(&ascent, &descent, &tabUnit);
    } else {
        // These zeros count as current until the next invalidateMetrics, even if a device is
        // passed later.
        ascent = descent = tabUnit = 0;
    }
    flags |= kMetricsValid;
}
