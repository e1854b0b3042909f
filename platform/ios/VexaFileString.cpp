// platform/ios/VexaFileString.cpp
#include "platform/ios/VexaFileString.h"

#include "platform/ios/ConvertToUtf8.h"
#include "platform/ios/LegacyText.h"
#include "platform/ios/TextConversions.h"
#include "runtime/gc/SystemAlloc.h"

namespace {

// Takes a new text of the host's conversions into a string.
std::string adopt(char* text)
{
    // The text is copied before its buffer is freed, so the caller must not use the pointer
    // afterwards. Null becomes "".
    std::string value = text ? text : "";
    VHgc::systemFree(text);
    return value;
}

} // namespace

void VexaFileString::dropConversions()
{
    // Callers set m_utf8Primary and the primary text first; this then marks that form alone as
    // present. Pointers handed out earlier by the getters must not be used after it.
    m_hasUtf8 = m_utf8Primary;
    m_hasNative = !m_utf8Primary;
    m_hasUtf16 = false;
    (m_utf8Primary ? m_native : m_utf8).clear();
    m_utf16.clear();
}

void VexaFileString::setUtf8(const char* utf8)
{
    m_utf8Primary = true;
    m_utf8 = utf8 ? utf8 : "";
    // Clearing comes after the copy, so the argument may point into this path's own converted
    // form.
    dropConversions();
}

void VexaFileString::setUtf16(const char16_t* text)
{
    setUtf8(adopt(fromUTF16(text, false)).c_str());
}

void VexaFileString::setNative(const char* native)
{
    m_utf8Primary = false;
    m_native = native ? native : "";
    dropConversions();
}

void VexaFileString::setPrimary(const char* text)
{
    if (m_utf8Primary)
        setUtf8(text);
    else
        setNative(text);
}

const std::string& VexaFileString::utf8() const
{
    // A const getter can fill a cache here, so threads sharing one path need a lock even for
    // reading.
    if (!m_hasUtf8) {
        m_utf8 = adopt(convertToUtf8(m_native.c_str(), kTextSystemCodePage, false));
        m_hasUtf8 = true;
    }
    return m_utf8;
}

const char* VexaFileString::getUtf8() const
{
    return utf8().c_str();
}

const char* VexaFileString::getNative() const
{
    if (!m_hasNative) {
        const std::string& text = utf8();
        // Plain ASCII text is taken over as it stands, without a conversion.
        m_native = isPlainAscii(text.c_str()) ? text : adopt(toPlatformEncodingCopy(text.c_str(), false));
        m_hasNative = true;
    }
    return m_native.c_str();
}

const char16_t* VexaFileString::getUtf16() const
{
    if (!m_hasUtf16) {
        // UTF-16 is made from the UTF-8 form, so a native path is converted twice and keeps both
        // results.
        char16_t* units = utf8ToUtf16Alloc(utf8().c_str());
        m_utf16 = units ? units : u"";
        VHgc::systemFree(units);
        m_hasUtf16 = true;
    }
    return m_utf16.c_str();
}

bool VexaFileString::ensureTrailing(char character)
{
    // Zero is refused, and so are bytes from 0x80 up where char is signed.
    if (character <= 0)
        return false;
    const std::string& text = primary();
    if (!text.empty() && text.back() == character)
        return false;
    // text refers to the member that setPrimary overwrites, so the new value is built in a string
    // of its own.
    std::string joined = text + character;
    setPrimary(joined.c_str());
    return true;
}

void VexaFileString::append(const VexaFileString& other)
{
    // The joined text is complete before this path changes, so a path can be appended to itself.
    const std::string joined
        = m_utf8Primary ? utf8() + other.utf8() : primary() + std::string(other.getNative());
    setPrimary(joined.c_str());
}

void VexaFileString::prepend(const VexaFileString& other)
{
    const std::string joined
        = m_utf8Primary ? other.utf8() + utf8() : std::string(other.getNative()) + primary();
    setPrimary(joined.c_str());
}

void VexaFileString::appendComponent(const char* component)
{
    if (!component)
        return;
    while (*component == '/')
        ++component;
    // A component of slashes alone leaves the path untouched, without even a trailing slash.
    if (!*component)
        return;
    ensureTrailing('/');
    // The component is UTF-8, so the join is done in UTF-8 and converted back when the native form
    // is primary.
    std::string joined = utf8() + component;
    if (m_utf8Primary)
        setUtf8(joined.c_str());
    else
        setNative(adopt(toPlatformEncodingCopy(joined.c_str(), false)).c_str());
}

bool VexaFileString::splitLast(VexaFileString* last)
{
    // The copy also takes over which form is primary, so the setPrimary on last below stores its
    // text in the matching form.
    if (last)
        *last = *this;
    // "a/b/c" splits into "a/b" and "c", "/a" into "" and "a", "a/" into "a" and "".
    const std::string text = primary();
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return false;
    if (last)
        last->setPrimary(text.substr(slash + 1).c_str());
    setPrimary(text.substr(0, slash).c_str());
    return true;
}

VexaFileString VexaFileString::parentPath() const
{
    std::string path = utf8();
    // Trailing slashes do not count as a component, but a lone "/" is kept: "/a/b/" gives "/a",
    // and "/a" gives "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    VexaFileString parent;
    if (slash == std::string::npos || path == "/")
        return parent;
    parent.setUtf8(slash == 0 ? "/" : path.substr(0, slash).c_str());
    return parent;
}

std::string VexaFileString::lastComponent() const
{
    std::string path = utf8();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    // "/a/b/" gives "b", and "/" gives "".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
