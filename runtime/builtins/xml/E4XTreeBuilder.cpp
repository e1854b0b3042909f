// runtime/builtins/xml/E4XTreeBuilder.cpp
#include "runtime/builtins/xml/E4XTreeBuilder.h"

#include <vector>

#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/XMLClass.h"
#include "runtime/builtins/xml/E4XElementNode.h"
#include "runtime/builtins/xml/E4XParser.h"
#include "runtime/builtins/xml/E4XTag.h"
#include "runtime/builtins/xml/E4XValueNode.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Bit 14 of the compatibility flags: a mismatched end tag still closes an
// element of its local name only in the default XML namespace.
constexpr uint32_t kStrictEndTags = 1u << 14;
// Text shorter than this is interned: documents repeat short runs.
constexpr int32_t kInternedTextLength = 32;

struct ParserError {
    int32_t result;
    int32_t errorId;
};
// Each failure code in E4XParser::Result has a row here. A new code needs one too: run() ends its
// loop on a result it can't find, just as at the end of input, and raises nothing.
constexpr ParserError kParserErrors[] = {
    { E4XParser::kUnterminatedCData, errors::kError1091 },
    { E4XParser::kUnterminatedXmlDeclaration, errors::kError1092 },
    { E4XParser::kUnterminatedDoctype, errors::kError1093 },
    { E4XParser::kUnterminatedComment, errors::kError1094 },
    { E4XParser::kMalformedElement, errors::kError1090 },
    { E4XParser::kUnterminatedAttribute, errors::kError1095 },
    { E4XParser::kUnterminatedProcessingInstruction, errors::kError1097 },
};

bool isWhite(uint32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether the units of part are those of s from at on.
bool unitsAt(const String* s, int32_t at, const String* part)
{
    // The sum is taken in 64 bits so that a large offset plus a length can't wrap and pass the
    // test. An empty part matches at any offset from 0 up to the length of s.
    if (at < 0 || int64_t(at) + part->length() > s->length())
        return false;
    for (int32_t i = 0; i < part->length(); ++i)
        if (s->charCodeAt(at + i) != part->charCodeAt(i))
            return false;
    return true;
}

// Builds the tree of one parse. run() pulls tokens and take() sorts them: attach() hangs nodes
// under m_current, startTag() moves m_current down through open(), and endTag() moves it back up.
// m_node is the first node attached, or the temporary root, and is what the caller gets.
class Builder {
public:
    Builder(XMLClass* xmlClass, String* text, Namespace* defaultNamespace, Namespace* publicNamespace)
        : m_xml(xmlClass)
        , m_core(xmlClass->core())
        , m_toplevel(xmlClass->toplevel())
        , m_parser(m_core, text)
        , m_defaultNamespace(defaultNamespace)
        , m_public(publicNamespace)
    {
    }

    E4XNode* run()
    {
        // This rewinds the parser, so it must come before the first nextToken call.
        m_parser.setIgnoreWhitespace(m_xml->getIgnoreWhitespace());
        m_parser.setTrimText(true);
        if (m_defaultNamespace)
            makeRoot();
        const bool strictEndTags = (m_core->currentCompatibilityFlags() & kStrictEndTags) != 0;
        // One record serves the whole loop, so take() must move what it needs into nodes before
        // the next token overwrites it.
        E4XTag tag(m_core->gc());
        for (;;) {
            const int32_t result = m_parser.nextToken(tag);
            if (result == E4XParser::kEndOfInput)
                break;
            if (result != E4XParser::kToken) {
                for (const ParserError& e : kParserErrors)
                    if (e.result == result)
                        m_toplevel->throwTypeError(e.errorId);
                break;
            }
            take(tag, strictEndTags);
        }
        // An element still open below m_node at the end of input is an error, which names the
        // innermost one: for "<a><b>" that is b. m_current is null when no element was opened, as
        // for plain text or a lone "<a/>".
        if (m_current && m_current != m_node)
            throwUnterminated(m_current);
        // Null when no default namespace was given and no token produced a node, as with input
        // holding just a DOCTYPE.
        return m_node;
    }

private:
    // With this root in place m_current is set from the start, so the text may hold several
    // top-level nodes or loose text; they become children of the root, which run() returns.
    void makeRoot()
    {
        E4XElementNode* root = E4XElementNode::create(m_core->gc(), nullptr);
        // Not interned: the table keys namespaces by URI and version alone,
        // so it could answer with one of no prefix (the one the dxns
        // instruction made), and a declaration needs its empty prefix to bind
        // the unprefixed names below it.
        Namespace* ns = Namespace::create(m_core->gc(), m_core->emptyString()->toAtom(),
            m_core->internString(m_defaultNamespace->uri()), Namespace::kPublic,
            m_defaultNamespace->apiVersion());
        // The declaration has to be added before open(), which puts an element on the declaring
        // path only if it already has namespaces.
        root->addInScopeNamespace(m_core, ns, m_public);
        root->setName(m_core, m_core->constant(ConstantString::parent), ns);
        m_node = root;
        open(root);
    }

    void take(E4XTag& tag, bool strictEndTags)
    {
        VHgc::GC* gc = m_core->gc();
        switch (tag.type) {
        case E4XParser::kDoctype:
        case E4XParser::kXmlDeclaration:
            return;
        case E4XParser::kTextRun: {
            String* text = tag.text;
            if (text->length() < kInternedTextLength)
                text = m_core->internString(text);
            attach(E4XValueNode::create(gc, kE4XText, nullptr, text));
            return;
        }
        case E4XParser::kCDataSection:
            attach(E4XValueNode::create(gc, kE4XCData, nullptr, tag.text));
            return;
        case E4XParser::kProcessingInstruction:
            if (!m_xml->getIgnoreProcessingInstructions())
                attach(processingInstruction(tag.text));
            return;
        // A kept comment counts as a node. Without a temporary root, "<!--x--><a/>" makes the
        // comment m_node, and the element then fails in attach() because there is no current
        // element. An ignored comment leaves m_node free for the element.
        case E4XParser::kCommentToken:
            if (!m_xml->getIgnoreComments())
                attach(E4XValueNode::create(gc, kE4XComment, nullptr, tag.text));
            return;
        default:
            break;
        }
        String* name = tag.text;
        // End tags arrive as element tokens too, told apart by their text: "/a" closes and "a"
        // opens.
        if (name->length() > 0 && name->charCodeAt(0) == '/')
            endTag(name, strictEndTags);
        else
            startTag(tag);
    }

    // Target up to the first SPACE; the value after it and the whitespace
    // that follows.
    E4XNode* processingInstruction(String* text)
    {
        const int32_t n = text->length();
        const int32_t space = text->indexOfCharCode(' ', 0, n);
        // Without a SPACE the whole text is the target and the value is empty. With one, "t  x y"
        // gives target "t" and value "x y".
        String* target = text;
        String* value = m_core->emptyString();
        if (space >= 0) {
            target = text->substring(0, space);
            int32_t from = space + 1;
            while (from < n && isWhite(text->charCodeAt(from)))
                ++from;
            value = text->substring(from, n);
        }
        E4XNode* node = E4XValueNode::create(m_core->gc(), kE4XProcessingInstruction, nullptr, value);
        node->setName(m_core, target, m_public);
        return node;
    }

    // The object's node when it has none, else a child of the current
    // element; with neither there is nothing to attach to.
    void attach(E4XNode* node)
    {
        if (!m_node) {
            m_node = node;
            return;
        }
        if (!m_current)
            m_toplevel->throwTypeError(errors::kError1088);
        m_current->appendChildNode(node);
    }

    void startTag(const E4XTag& tag)
    {
        E4XElementNode* element = E4XElementNode::create(m_core->gc(), nullptr);
        attach(element);
        // The path points into m_declaring's own storage, so nothing may be pushed until both
        // calls below are done; open() comes last for that reason too.
        const E4XDeclaringPath path { m_declaring.data(), m_declaring.size() };
        element->copyTagAttributes(m_core, m_toplevel, tag, m_public, &path);
        String* name = tag.text;
        Namespace* ns = element->resolvePrefix(m_core, m_toplevel, name, false, &path);
        element->setName(m_core, name, ns ? ns : m_public);
        if (!tag.emptyElement)
            open(element);
    }

    void endTag(String* text, bool strictEndTags)
    {
        if (!m_current)
            m_toplevel->throwTypeError(errors::kError1088);
        Multiname name;
        m_current->getName(name, m_public);
        String* local = name.name() ? name.name() : m_core->emptyString();
        const Namespace* ns = name.namespaceAt(0);
        if (!matchesExactly(text, local, ns) && !matchesLeniently(text, local, ns, strictEndTags)) {
            if (m_current == m_node)
                m_toplevel->throwTypeError(errors::kError1088);
            throwUnterminated(m_current);
        }
        // At the root m_current stays where it is, so the code after this block can count on an
        // element with a parent.
        if (m_current == m_node) {
            // The temporary root is never closed.
            if (m_defaultNamespace)
                m_toplevel->throwTypeError(errors::kError1088);
            return;
        }
        // Only elements that declare namespaces were pushed by open(), so the last entry is
        // removed just when it is the element being closed. Otherwise the path would lose an outer
        // element's declarations.
        if (!m_declaring.empty() && m_declaring.back() == m_current)
            m_declaring.pop_back();
        m_current = m_current->parent();
    }

    // The element becomes the current one; one that declares namespaces
    // joins the declaring path of what is built inside it.
    void open(E4XNode* element)
    {
        m_current = element;
        // A self-closing tag never gets here, so it leaves both m_current and the path unchanged.
        if (element->numNamespaces())
            m_declaring.push_back(element);
    }

    // "/" then the prefix and ":" when the prefix is a non-empty String,
    // then the local name.
    static bool matchesExactly(String* text, String* local, const Namespace* ns)
    {
        int32_t at = 1;
        const Atom prefix = ns ? ns->prefix() : kUndefinedAtom;
        if (atomIsString(prefix) && !atomIsNull(prefix)) {
            const String* p = String::fromAtom(prefix);
            if (!p->isEmpty()) {
                if (!unitsAt(text, at, p))
                    return false;
                at += p->length();
                if (at >= text->length() || text->charCodeAt(at) != ':')
                    return false;
                ++at;
            }
        }
        // Comparing lengths first rejects trailing units. For element p:a and text "/p:a", at is 3
        // here and one unit is left, the length of "a"; "/p:ab" leaves two and fails.
        return text->length() - at == local->length() && unitsAt(text, at, local);
    }

    bool matchesLeniently(String* text, String* local, const Namespace* ns, bool strictEndTags)
    {
        // True when the tag is the bare local name without a prefix, such as "/a" for element p:a.
        // With the flag clear that is enough to close the element; with it set, the element's URI
        // must also equal the default one.
        const bool sameLocal = text->length() - 1 == local->length() && unitsAt(text, 1, local);
        if (strictEndTags && !sameLocal)
            return false;
        if (!strictEndTags && sameLocal)
            return true;
        const String* uri = ns ? ns->uri() : m_core->emptyString();
        // The default comes from the toplevel, not from m_defaultNamespace, which may be null.
        const bool inDefault = String::equalsNullable(uri, m_toplevel->defaultXmlNamespace()->uri());
        return strictEndTags ? inDefault : !inDefault;
    }

    // The local name fills both message arguments and the prefix is left out, so p:a is reported
    // as "a".
    [[noreturn]] void throwUnterminated(const E4XNode* element)
    {
        Multiname name;
        element->getName(name, m_public);
        String* local = name.name() ? name.name() : m_core->emptyString();
        m_toplevel->throwTypeError2(errors::kError1085, local, local);
    }

    XMLClass* m_xml;
    // Must stay declared before m_parser: members are initialised in declaration order, and the
    // parser's constructor is handed m_core.
    TvmCore* m_core;
    Toplevel* m_toplevel;
    E4XParser m_parser;
    Namespace* m_defaultNamespace;
    Namespace* m_public;
    E4XNode* m_node = nullptr;
    E4XNode* m_current = nullptr;
    // The elements on the current path that declare namespaces, outermost
    // first; each stays reachable from m_node.
    std::vector<const E4XNode*> m_declaring;
};

} // namespace

E4XNode* E4XTreeBuilder::parse(
    XMLClass* xmlClass, String* text, Namespace* defaultNamespace, Namespace* publicNamespace)
{
    if (!text)
        return nullptr;
    // A named local, so that it exists before the Builder temporary is constructed and until run()
    // has returned or thrown.
    CallStackEntry entry(xmlClass->core(), xmlClass->core()->internStringLatin1("XML"));
    return Builder(xmlClass, text, defaultNamespace, publicNamespace).run();
}

} // namespace tvmplus
