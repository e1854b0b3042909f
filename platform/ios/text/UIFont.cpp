// platform/ios/text/UIFont.cpp
#include "platform/ios/text/UIFont.h"

#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/VexaFileString.h"
#include "platform/ios/fonts/SystemFontService.h"
#include "text/engine/TextLayoutContext.h"
#include "text/fonts/FamilyNameMap.h"
#include "text/fonts/FontInstance.h"

#include <cstring>
#include <sstream>

using namespace fontengine;

namespace {

constexpr const char* kSystemFont = "DejaVu Sans";

// The face table's family whose name or one of whose faces is name; the
// name itself for any other.
std::string familyOf(const std::string& name)
{
    // A linear search in which a family name answers itself and a face name answers its family.
    // Face slots may be null, so each is tested before the comparison.
    uint32_t count = 0;
    const FamilyNames* table = familyNameTable(&count);
    for (uint32_t i = 0; i < count; ++i) {
        if (name == table[i].family)
            return name;
        for (const char* face : table[i].faces)
            if (face && name == face)
                return table[i].family;
    }
    return name;
}

} // namespace

UIFont::UIFont(const std::string& name, double size, FontInstance* font)
    : m_fontName(name)
    , m_familyName(familyOf(name))
    , m_pointSize(size)
    , m_engineFont(font)
{
    FontStatus status = 0;
    const int32_t em = fontGetUnitsPerEm(&status, font);
    int32_t up = 0, down = 0, gap = 0;
    fontGetLineMetrics(&status, font, &up, &down, &gap);
    // Scales design units to points: at size 12 with an em of 2048, 1536 up and 512 down give 9
    // and -3. The abs makes the descender negative whichever sign the face reports. When the
    // metrics fail, both stay 0.
    if (!status && em > 0) {
        m_ascender = size * up / em;
        m_descender = -size * std::abs(down) / em;
    }
}

UIFont* UIFont::fontWithName(const char* name, double size)
{
    if (!name || !*name)
        return nullptr;
    // Must come before the lookup, or the bundle's own fonts would not be found as installed.
    registerBundleFonts();
    // Installed under that name, not substituted.
    SystemFont* installed = systemFontCreate(name, std::strlen(name));
    if (!installed)
        return nullptr;
    // The system font served only as proof that the name is installed. The instance that measures
    // and draws comes from the layout context, and without a context there is no font.
    systemFontRelease(installed);
    TextLayoutContext* context = TextLayoutContext::get();
    FontInstance* font = context ? context->findDeviceFont(name, false, false) : nullptr;
    return font ? new UIFont(name, size, font) : nullptr;
}

UIFont* UIFont::systemFontOfSize(double size)
{
    // Goes through the same installed check, so this too can be null and callers must test it.
    return fontWithName(kSystemFont, size);
}

std::vector<std::string> UIFont::familyNames()
{
    registerBundleFonts();
    std::vector<std::string> names;
    // The callback takes no captures, so the vector travels through the untyped second argument.
    systemFontFamilies(
        [](const char* family, void* out) { static_cast<std::vector<std::string>*>(out)->push_back(family); },
        &names);
    return names;
}

int UIFont::registerApplicationFonts(
    const std::string& bundleDirectory, const std::vector<std::string>& files)
{
    int added = 0;
    for (const std::string& file : files) {
        // Names inside the bundle only: no absolute paths, no way out.
        if (file.empty() || file[0] == '/' || file.find("..") != std::string::npos)
            continue;
        // Counts the files the service accepted; names skipped above or refused here do not add to
        // the result.
        if (systemFontAddAppFont((bundleDirectory + "/" + file).c_str()))
            ++added;
    }
    return added;
}

void UIFont::release()
{
    // A new font starts with a count of 1 for its maker, so one release without a retain frees it.
    // The destructor is private, which leaves this as the way to destroy a font.
    if (--m_references == 0)
        delete this;
}

std::string UIFont::description() const
{
    std::ostringstream out;
    out << "<UIFont> font-family: \"" << m_familyName << "\"; font-size: " << m_pointSize << "pt";
    return out.str();
}

std::vector<std::string> applicationFontFiles(const CTAppDescriptor* descriptor)
{
    // Each missing level of the descriptor carries a null down to the next step and ends in an
    // empty list.
    const CTAppDescriptor::Element* root = descriptor ? descriptor->root() : nullptr;
    const CTAppDescriptor::Element* device = root ? root->child("iPhone") : nullptr;
    const CTAppDescriptor::Element* additions = device ? device->child("InfoAdditions") : nullptr;
    std::vector<std::string> files;
    if (!additions)
        return files;
    // The key's array of strings, as the property list writes them.
    const std::string& plist = additions->text;
    const size_t key = plist.find("<key>UIAppFonts</key>");
    if (key == std::string::npos)
        return files;
    // Only white space may stand between the key and its array; anything else there gives an empty
    // list.
    const size_t open = plist.find_first_not_of(" \t\r\n", key + std::strlen("<key>UIAppFonts</key>"));
    if (open == std::string::npos || plist.compare(open, 7, "<array>") != 0)
        return files;
    const size_t close = plist.find("</array>", open);
    for (size_t at = plist.find("<string>", open); at != std::string::npos && at < close;
         at = plist.find("<string>", at)) {
        at += std::strlen("<string>");
        // A string left unclosed before the array's end stops the reading, and the names already
        // found are kept. Moving at to the closing tag makes the next search start after this
        // name.
        const size_t end = plist.find("</string>", at);
        if (end == std::string::npos || end > close)
            break;
        files.push_back(plist.substr(at, end - at));
        at = end;
    }
    return files;
}

void registerBundleFonts()
{
    static bool registered = false;
    if (registered)
        return;
    const std::vector<std::string> files = applicationFontFiles(CTAppDescriptor::active());
    if (files.empty())
        return; // a descriptor made active later may still name some
    // Set before the bundle directory is looked up, so registration is tried once even if that
    // lookup fails.
    registered = true;
    VexaFileString bundle;
    CTFileManager manager;
    if (manager.getBundleDirectory(bundle))
        UIFont::registerApplicationFonts(bundle.utf8(), files);
}

std::vector<std::string> enumerateDeviceFontFamilies()
{
    std::vector<std::string> families;
    // The vector returned by familyNames() lives until the loop ends, so its names can be moved
    // out rather than copied. The empty test guards name[0].
    for (std::string& name : UIFont::familyNames())
        if (!name.empty() && name[0] != '.')
            families.push_back(std::move(name));
    return families;
}
