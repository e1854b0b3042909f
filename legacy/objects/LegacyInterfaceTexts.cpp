// legacy/objects/LegacyInterfaceTexts.cpp
#include "legacy/objects/LegacyInterfaceTexts.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyXMLDocument.h"
#include "platform/ios/descriptor/UITextTable.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The document's text is decoded as UTF-8, as content above version 5 has
// it.
constexpr int kUtf8Version = 6;

// The buffer from toUtf8 is owned here, so it is copied into out before std::free; a null text, or
// a null buffer, gives an empty string.
std::string utf8Of(const StringRep16* text)
{
    char* bytes = text ? text->toUtf8() : nullptr;
    std::string out = bytes ? bytes : "";
    std::free(bytes);
    return out;
}

// The node type is tested first, so text nodes never reach the name comparison, and an element
// without a name matches nothing.
bool isElementNamed(LegacyXMLNode* node, const char* name)
{
    StringRep16* found = nullptr;
    return node->nodeType() == LegacyXMLNode::kElement && node->getName(found) && utf8Of(found) == name;
}

} // namespace

bool readLegacyInterfaceTexts(
    CorePlayer* player, const std::string& text, std::map<std::string, std::string>& out)
{
    // The player's version is raised to 6 when lower, so a version 5 movie still gets its text
    // decoded as UTF-8; a version 8 movie keeps 8.
    const int version = std::max(player->currentQMVVersion(), kUtf8Version);
    LegacyXMLDocument* document
        = LegacyXMLDocument::create(player, StringRep16::fromCString(player, text.c_str(), version), nullptr);
    // Failure returns before out is touched. Later on, entries are added to whatever the map
    // already holds, which is not cleared.
    if (!document || document->getStatus() != 0)
        return false;
    for (LegacyXMLNode* group = document->firstChild(); group; group = group->nextSibling()) {
        if (!isElementNamed(group, "asf"))
            continue;
        for (LegacyXMLNode* entry = group->firstChild(); entry; entry = entry->nextSibling()) {
            LegacyScriptObject* attributes
                = isElementNamed(entry, "str") ? entry->attributesObject() : nullptr;
            // An entry that is not a str, one without attributes and one without a name all end up
            // as a null record here, so the single test below skips all three.
            LegacyMemberRecord* name = attributes ? attributes->findMemberByName("name") : nullptr;
            if (!name)
                continue;
            StringRep16* key = player->valueToString16(name->value.resolved());
            for (LegacyXMLNode* value = entry->firstChild(); value; value = value->nextSibling()) {
                if (!isElementNamed(value, "val"))
                    continue;
                LegacyXMLNode* first = value->firstChild();
                StringRep16* shown = nullptr;
                // Assignment through the map index makes later text win, both for a second val in
                // one str and for a repeated name. A val that does not begin with text is passed
                // over and leaves an earlier one's text in place.
                if (first && first->nodeType() == LegacyXMLNode::kText && first->getValue(shown))
                    out[utf8Of(key)] = utf8Of(shown);
            }
        }
    }
    return true;
}

void installLegacyInterfaceTexts()
{
    setInterfaceTextDocumentReader(&readLegacyInterfaceTexts);
}
