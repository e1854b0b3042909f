// platform/api/CTExtensionDescriptor.cpp
#include "platform/api/CTExtensionDescriptor.h"

#include "player/xml/XMLEntityTable.h"
#include "player/xml/XMLParser.h"
#include "player/xml/XMLTag.h"
#include "player/xml/XMLTokens.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Reads the tokens in document order into a descriptor: the element being
// read (empty between elements) and the platform entry being read.
class CTExtensionDescriptorReader {
public:
    explicit CTExtensionDescriptorReader(CTExtensionDescriptor& out)
        : m_out(out)
    {
    }

    // Sets m_current so that the text tokens which follow know their element. Parents are not
    // looked at: an element counts by its local name wherever it stands.
    void start(const std::string& name, const XMLTag& tag)
    {
        m_current = name;
        if (name == "extension")
            m_out.m_namespaceURI = namespaceOf(tag);
        else if (name == "platforms") {
            // A second "platforms" element drops what the first one listed.
            m_out.m_platforms.clear();
            m_listed = true;
        } else if (name == "platform") {
            // A fresh entry keeps values of an earlier platform out. Its library, initializer and
            // finalizer stay unset until text arrives for them, and without a deployment element
            // extIsAppDeployed stays false.
            m_platform = CTExtensionPlatform {};
            for (const XMLTagAttribute* a = tag.attributes; a; a = a->next)
                if (a->name && std::strcmp(a->name, "name") == 0)
                    m_platform->platformName = a->value ? a->value : "";
        } else if (m_platform && name == "applicationDeployment")
            m_platform->extIsAppDeployed = true;
        else if (m_platform && name == "deviceDeployment")
            m_platform->extIsAppDeployed = false;
    }

    // Each token replaces the value instead of adding to it, so the last one wins. An element
    // without text, such as <finalizer/>, never gets here and leaves its optional unset.
    void text(const char* text)
    {
        const std::string value = text ? text : "";
        if (m_current == "id")
            m_out.m_extensionId = value;
        else if (m_current == "versionNumber")
            m_out.m_versionNumber = value;
        else if (m_platform && m_current == "initializer")
            m_platform->initializerName = value;
        else if (m_platform && m_current == "finalizer")
            m_platform->finalizerName = value;
        else if (m_platform && m_current == "nativeLibrary")
            m_platform->nativeLibrary = value;
    }

    void end(const std::string& name)
    {
        // The parent's name is not restored: in <id>a<x/>b</id> the end of x clears m_current, so
        // "b" is ignored and the id stays "a".
        m_current.clear();
        if (name == "platform" && m_platform) {
            if (m_listed)
                m_out.m_platforms.push_back(std::move(*m_platform));
            // With no entry open, a later stray "nativeLibrary" or "initializer" is ignored.
            m_platform.reset();
        }
    }

private:
    // The namespace the element's prefix (or the default) is bound to on it.
    static std::string namespaceOf(const XMLTag& tag)
    {
        // "z:extension" looks for the attribute "xmlns:z", a plain "extension" for "xmlns". Only
        // this element's own attributes are searched.
        const char* colon = tag.text ? std::strchr(tag.text, ':') : nullptr;
        const std::string wanted
            = colon ? "xmlns:" + std::string(tag.text, size_t(colon - tag.text)) : "xmlns";
        for (const XMLTagAttribute* a = tag.attributes; a; a = a->next)
            if (a->name && wanted == a->name)
                return a->value ? a->value : "";
        return std::string();
    }

    CTExtensionDescriptor& m_out;
    std::string m_current;
    std::optional<CTExtensionPlatform> m_platform;
    bool m_listed = false;
};

namespace ctextensiondescriptor {

// UTF-8 text for the tokenizer: from version 6 it reads 8-bit text so.
constexpr int kUtf8Version = 10;

std::string localName(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

} // namespace ctextensiondescriptor

std::optional<CTExtensionDescriptor> CTExtensionDescriptor::parse(const char* text, size_t length)
{
    using namespace ctextensiondescriptor;
    // The tokenizer stops at a NUL, which would hide the rest of the file.
    if (length > kMaxBytes || (length && std::memchr(text, 0, length)))
        return std::nullopt;
    // The length is tested first so that memcmp never reads past a shorter input.
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
        length -= 3;
    }
    // The copy ends in a NUL, which the caller's bytes need not do, and it outlives the token
    // loop.
    const std::string input(text, length);
    XMLParser parser;
    parser.setInput(input.c_str(), kUtf8Version, false, true, false);
    CTExtensionDescriptor out;
    // The reader fills out in place; every early return below discards the half-filled descriptor.
    CTExtensionDescriptorReader reader(out);
    // The open elements, to tell a well-formed document.
    std::vector<std::string> open;
    bool hadRoot = false;
    XMLTag tag;
    for (;;) {
        const int status = parser.getNext(tag, XMLEntityTable::player());
        if (status == kXMLEnd)
            break;
        if (status != kXMLToken)
            return std::nullopt;
        if (tag.type == kXMLText || tag.type == kXMLCData) {
            // Outside the root only white space may stand, as between the prolog and the first
            // tag.
            if (open.empty() && tag.text && std::strspn(tag.text, " \t\r\n") != std::strlen(tag.text))
                return std::nullopt;
            reader.text(tag.text);
            continue;
        }
        const char* name = tag.type == kXMLElement && tag.text ? tag.text : "";
        // Declarations, processing instructions and other non-element tokens are skipped without
        // touching the stack.
        if (tag.type != kXMLElement || name[0] == '?' || name[0] == '!')
            continue;
        // An end tag arrives as "/name". The full names must match, prefix included: "/z:id"
        // closes "z:id" but not "id".
        if (name[0] == '/') {
            if (open.empty() || open.back() != name + 1)
                return std::nullopt;
            open.pop_back();
            reader.end(localName(name + 1));
            continue;
        }
        // The stack is empty again after the root closes, so another element here would be a
        // second root.
        if (open.empty() && hadRoot)
            return std::nullopt;
        hadRoot = true;
        const std::string local = localName(name);
        reader.start(local, tag);
        // No end tag follows an empty element, so it is ended at once and never pushed.
        if (tag.empty)
            reader.end(local);
        else
            open.emplace_back(name);
    }
    // Refuses unclosed elements and input without any element, such as an empty file. What the
    // elements are called is not checked: <a/> gives a descriptor with empty strings and no
    // platforms.
    if (!open.empty() || !hadRoot)
        return std::nullopt;
    return out;
}

std::optional<CTExtensionDescriptor> CTExtensionDescriptor::initWithContentsOfFile(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    // One byte more than allowed tells a file that is too large.
    std::vector<char> bytes(kMaxBytes + 1);
    const size_t length = std::fread(bytes.data(), 1, bytes.size(), file);
    // The error flag must be read before fclose, after which the stream is gone. A short read
    // alone is no failure, since most files are smaller than the buffer.
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return parse(bytes.data(), length);
}
