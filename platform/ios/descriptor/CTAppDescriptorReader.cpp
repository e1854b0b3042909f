// platform/ios/descriptor/CTAppDescriptorReader.cpp
#include "platform/ios/descriptor/CTAppDescriptorReader.h"

#include "platform/ios/CTAppDescriptor.h"
#include "player/xml/XMLEntityTable.h"
#include "player/xml/XMLParser.h"
#include "player/xml/XMLTag.h"
#include "player/xml/XMLTokens.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace descriptorreader {

namespace {

// UTF-8 text for the tokenizer: from version 6 it reads 8-bit text so.
constexpr int kUtf8Version = 10;

// Unlisted statuses fall to the default text, so a tokenizer failure always carries a reason that
// is not empty.
const char* statusText(int status)
{
    switch (status) {
    case kXMLUnterminatedCData:
        return "a CDATA section is not closed";
    case kXMLUnterminatedDeclaration:
        return "a declaration is not closed";
    case kXMLUnterminatedDoctype:
        return "a document type is not closed";
    case kXMLUnterminatedComment:
        return "a comment is not closed";
    case kXMLMalformedElement:
        return "a malformed element";
    case kXMLOutOfMemory:
        return "out of memory";
    case kXMLUnterminatedAttribute:
        return "an attribute value is not closed";
    default:
        return "it cannot be read";
    }
}

// A null or empty text counts as whitespace.
bool whitespaceOnly(const char* text)
{
    for (; text && *text; ++text)
        if (!std::strchr(" \t\r\n", *text))
            return false;
    return true;
}

// Builds the tree token by token: the open elements from the root down.
class TreeBuilder {
public:
    explicit TreeBuilder(CTAppDescriptor& tree)
        : m_tree(tree)
    {
    }

    // False with m_error when the token cannot stand where it is.
    bool element(const XMLTag& tag)
    {
        // The first character sorts the tags: '?' and '!' are skipped, '/' marks an end tag, and
        // anything else opens an element.
        const char* name = tag.text ? tag.text : "";
        // Declarations, comments and processing instructions.
        if (name[0] == '?' || name[0] == '!')
            return true;
        if (name[0] == '/')
            return close(name + 1);
        // With nothing open, a finished root means this tag would start another one; the check
        // keeps makeRoot from being called twice.
        if (m_open.empty() && m_rootDone)
            return fail("a second root element <" + std::string(name) + ">");
        // The stack holds the ancestors of the new element, so the root is checked at size 0 and
        // an element at level 65 is refused.
        if (int(m_open.size()) >= kMaxDepth)
            return fail("elements nested more than " + std::to_string(kMaxDepth) + " deep");
        // The stacked pointers stay good as the tree grows: a child is added only to the innermost
        // open element, whose earlier children are all closed and no longer on the stack.
        CTAppDescriptor::Element* made = m_open.empty() ? &m_tree.makeRoot(name) : &m_open.back()->add(name);
        // The tag keeps its attributes last first.
        for (const XMLTagAttribute* a = tag.attributes; a; a = a->next)
            made->attributes.emplace(
                made->attributes.begin(), a->name ? a->name : "", a->value ? a->value : "");
        m_open.push_back(made);
        // A self-closing tag has no end tag to pop it, so it leaves the stack at once.
        if (tag.empty)
            m_open.pop_back();
        m_rootDone = true;
        return true;
    }

    bool text(const char* text)
    {
        if (m_open.empty())
            return whitespaceOnly(text) || fail("text outside the root element");
        // Runs are joined in order, so "a" followed by a CDATA "b" gives "ab". A run with any
        // other character keeps its surrounding whitespace.
        if (text && !whitespaceOnly(text))
            m_open.back()->text += text;
        return true;
    }

    bool finish()
    {
        // The innermost open element is the one reported: <a><b> names b.
        if (!m_open.empty())
            return fail("<" + m_open.back()->name + "> is not closed");
        if (!m_rootDone)
            return fail("no root element");
        return true;
    }

    const std::string& error() const { return m_error; }

private:
    bool close(const char* name)
    {
        // Only the innermost element may close, so </a> while <b> is still open is refused.
        if (m_open.empty() || m_open.back()->name != name)
            return fail("</" + std::string(name) + "> closes no open element");
        m_open.pop_back();
        return true;
    }

    // Returns false so that a caller can record the reason and fail in one statement.
    bool fail(std::string why)
    {
        m_error = std::move(why);
        return false;
    }

    // Owned by the caller, which must keep it alive and in place while m_open points into it.
    CTAppDescriptor& m_tree;
    std::vector<CTAppDescriptor::Element*> m_open;
    // Set by the first element, even while it is still open; it is read together with an empty
    // m_open.
    bool m_rootDone = false;
    std::string m_error;
};

} // namespace

bool parse(const char* text, size_t length, CTAppDescriptor& out, std::string& error)
{
    if (length > kMaxBytes) {
        error = "larger than " + std::to_string(kMaxBytes) + " bytes";
        return false;
    }
    // The tokenizer reads up to a NUL: one inside would hide the rest.
    if (std::memchr(text, 0, length)) {
        error = "a NUL byte";
        return false;
    }
    // A byte-order mark is no part of the text.
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        // Pointer and length move together, so the copy below holds exactly the bytes after the
        // mark.
        text += 3;
        length -= 3;
    }
    // The caller's buffer need not end in a NUL, so this copy supplies one. Declared ahead of the
    // parser, it also outlives it.
    const std::string input(text, length);
    XMLParser parser;
    parser.setInput(input.c_str(), kUtf8Version, false, true, true);
    // The tree is built apart from out and moved over only after finish() accepts it, so every
    // earlier return leaves out untouched.
    CTAppDescriptor tree;
    TreeBuilder builder(tree);
    XMLTag tag;
    for (;;) {
        const int status = parser.getNext(tag, XMLEntityTable::player());
        if (status == kXMLEnd)
            break;
        if (status != kXMLToken) {
            error = statusText(status);
            return false;
        }
        // Stays true for token types that neither branch handles, which are passed over.
        bool fits = true;
        if (tag.type == kXMLElement)
            fits = builder.element(tag);
        else if (tag.type == kXMLText || tag.type == kXMLCData)
            fits = builder.text(tag.text);
        if (!fits) {
            error = builder.error();
            return false;
        }
    }
    // The end of the input alone does not show that a root was seen and that every element was
    // closed.
    if (!builder.finish()) {
        error = builder.error();
        return false;
    }
    out = std::move(tree);
    return true;
}

bool readFile(const std::string& path, CTAppDescriptor& out, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // One byte more than allowed tells a file that is too large.
    std::vector<char> bytes(kMaxBytes + 1);
    const size_t length = std::fread(bytes.data(), 1, bytes.size(), file);
    // The error flag has to be taken before fclose, after which the stream may not be used.
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed) {
        error = "cannot read " + path;
        return false;
    }
    // Kept apart from error so the path can be put in front; the size and NUL refusals get the
    // same prefix as syntax errors.
    std::string why;
    if (!parse(bytes.data(), length, out, why)) {
        error = path + " is not XML: " + why;
        return false;
    }
    return true;
}

} // namespace descriptorreader
