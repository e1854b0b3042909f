// legacy/objects/fuzz/LegacyXmlFuzz.cpp: any bytes parsed as a legacy XML
// document under versions 5 to 10 (the first byte picks it, the rest is
// UTF-8 text), every text read, then serialised and parsed again: the
// markup of the reparse must serialise to itself. Where libxml2 (the
// parser behind xmllint) finds the text a well-formed document, both must
// read the same elements: each element's name and depth, in document order.
#include "legacy/objects/LegacyXMLDocument.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringBuilder16.h"
#include "player/core/legacy/StringRep16.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/GCHeap.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One heap, collector and player for the whole run.
struct Host {
    Host()
    {
        VHgc::GCHeapSettings settings;
        settings.hardLimit = ~size_t(0);
        settings.softLimit = 0;
        VHgc::GCHeap::create(settings);
        VHgc::EnterFrame frame;
        gc = new VHgc::GC(VHgc::GCHeap::instance());
        VHgc::GCEnterScope enter(gc);
        player = new CorePlayer(gc);
    }
    VHgc::GC* gc;
    CorePlayer* player;
};

// Every node's texts, depth first without recursion (a tree nests as deep
// as its text is long).
void readAll(LegacyXMLNode* root)
{
    std::vector<LegacyXMLNode*> pending { root };
    while (!pending.empty()) {
        LegacyXMLNode* node = pending.back();
        pending.pop_back();
        StringRep16* text = nullptr;
        node->getName(text);
        node->getValue(text);
        node->getPrefix(text);
        node->getLocalName(text);
        node->getNamespaceURI(text);
        for (uint32_t i = 0; i < node->childCount(); ++i)
            pending.push_back(node->childAt(i));
    }
}

// "depth name" of each element under root, in document order.
std::vector<std::string> elementShape(LegacyXMLNode* root)
{
    std::vector<std::string> shape;
    std::vector<std::pair<LegacyXMLNode*, int>> pending { { root, 0 } };
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (node != root && node->nodeType() == LegacyXMLNode::kElement) {
            StringRep16* name = nullptr;
            node->getName(name);
            char* text = name ? name->toUtf8() : nullptr;
            shape.push_back(std::to_string(depth) + " " + (text ? text : ""));
            std::free(text);
        }
        for (uint32_t i = node->childCount(); i > 0; --i)
            pending.push_back({ node->childAt(i - 1), depth + 1 });
    }
    return shape;
}

// The same from libxml2's tree; false when it finds no well-formed
// document (or one nested deeper than it reads by default).
bool referenceShape(const std::string& text, std::vector<std::string>& shape)
{
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        return false;
    xmlDocPtr document = xmlCtxtReadMemory(context, text.data(), int(text.size()), nullptr, "UTF-8",
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool wellFormed = document && context->wellFormed;
    if (wellFormed) {
        std::vector<std::pair<xmlNodePtr, int>> pending;
        for (xmlNodePtr child = xmlGetLastChild(reinterpret_cast<xmlNodePtr>(document)); child;
             child = child->prev)
            pending.push_back({ child, 1 });
        while (!pending.empty()) {
            auto [node, depth] = pending.back();
            pending.pop_back();
            if (node->type != XML_ELEMENT_NODE)
                continue;
            std::string name = reinterpret_cast<const char*>(node->name);
            if (node->ns && node->ns->prefix)
                name = std::string(reinterpret_cast<const char*>(node->ns->prefix)) + ":" + name;
            shape.push_back(std::to_string(depth) + " " + name);
            for (xmlNodePtr child = xmlGetLastChild(node); child; child = child->prev)
                pending.push_back({ child, depth + 1 });
        }
    }
    if (document)
        xmlFreeDoc(document);
    xmlFreeParserCtxt(context);
    return wellFormed;
}

std::u16string markup(LegacyXMLNode* node)
{
    StringBuilder16 buffer(128);
    node->serialize(buffer);
    return std::u16string(buffer.items(), size_t(buffer.count()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Host host;
    if (size == 0)
        return 0;
    host.player->setRootMovieVersion(5 + data[0] % 6);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    VHgc::EnterFrame frame;
    VHgc::GCEnterScope enter(host.gc);
    CorePlayer* player = host.player;
    const int version = player->currentQMVVersion();
    LegacyXMLDocument* document
        = LegacyXMLDocument::create(player, StringRep16::fromCString(player, text.c_str(), 6), nullptr);
    if (document->status > 0 || document->status < -10)
        __builtin_trap();
    readAll(document);
    const std::u16string first = markup(document);
    LegacyXMLDocument* again = LegacyXMLDocument::create(
        player, StringRep16::fromUtf16N(player, first.data(), int32_t(first.size()), version), nullptr);
    const std::u16string second = markup(again);
    LegacyXMLDocument* third = LegacyXMLDocument::create(
        player, StringRep16::fromUtf16N(player, second.data(), int32_t(second.size()), version), nullptr);
    if (again->status == 0 && markup(third) != second)
        __builtin_trap();
    // The text as the legacy side read it: up to its first NUL.
    std::vector<std::string> reference;
    if (document->status == 0 && referenceShape(std::string(text.c_str()), reference)
        && elementShape(document) != reference)
        __builtin_trap();
    return 0;
}
