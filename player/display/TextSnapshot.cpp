// player/display/TextSnapshot.cpp
#include "player/display/TextSnapshot.h"

#include "legacy/objects/ScriptAtom.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// A null node takes kind -1, so findContainer can pass the end of a broken path here and get
// false.
bool isContainerKind(const SObject* node)
{
    const int32_t type = node ? node->characterType() : -1;
    return type == CharacterDefinition::kSprite || type == CharacterDefinition::kMovieRoot
        || type == CharacterDefinition::kLoadedMovieRoot;
}

// An unnamed node yields an empty string. The lookups therefore ask hasTextName() before
// comparing, so an unnamed child cannot match an item or level stored without a name.
std::string instanceName(const SObject* node)
{
    return node->hasTextName() ? std::string(node->name().stringValue()->utf8()) : std::string();
}

// From this version on edit-text fields that were static text count.
constexpr int kWasStaticFieldsVersion = 10;

// Holds one reader for the whole process. create loads it once before its loop, so one snapshot
// uses the same reader throughout even if another is installed meanwhile.
std::atomic<TextSnapshotRecord::WasStaticTextReader> g_wasStaticText { nullptr };

// Folds A to Z and leaves other code units as they are, so accented letters still compare by exact
// value.
char16_t foldCase(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

} // namespace

void TextSnapshotRecord::setWasStaticTextReader(WasStaticTextReader reader)
{
    g_wasStaticText.store(reader);
}

// Builds the record in an order that matters: the path first, then the items in child order, then
// the sort. The old selections are cleared last, so a failed text read returns null with the
// selections untouched.
std::unique_ptr<TextSnapshotRecord> TextSnapshotRecord::create(
    CorePlayer* player, SObject* container, bool byName, SObject* root)
{
    // 1. Only a container with a timeline, under a root, has a snapshot.
    if (!isContainerKind(container) || !container->thread() || !root)
        return nullptr;
    // 2. The path from the root down to the container.
    std::vector<SObject*> path;
    // Collects the nodes from the container upwards, without root itself. A container 32 levels
    // below root passes; the 33rd push makes the size exceed kMostLevels and gives up.
    for (SObject* at = container; at && at != root; at = at->parent()) {
        path.push_back(at);
        if (int(path.size()) > kMostLevels)
            return nullptr;
    }
    std::unique_ptr<TextSnapshotRecord> record(new TextSnapshotRecord);
    record->m_player = player;
    record->m_byName = byName;
    record->m_root = root;
    // The collector is given the address of m_root, so that field must not move while the root
    // exists. The record lives on the heap and cannot be copied, which keeps the address fixed.
    record->m_rootRoot
        = std::make_unique<VHgc::GCRoot>(VHgc::GC::getGC(root), &record->m_root, sizeof record->m_root);
    // The path was gathered bottom up, so it is stored reversed: level 0 is a child of root and
    // the last level is the container, the order findContainer descends in.
    for (auto at = path.rbegin(); at != path.rend(); ++at) {
        record->m_levelDepths.push_back((*at)->depth);
        record->m_levelNames.push_back(byName ? instanceName(*at) : std::string());
    }
    // 3, 4. Static-text children in child order, and from version 10 the
    // edit-text fields that were static text (their text only: the glyph
    // operations find static-text items alone).
    const ScriptPlayer* movie = container->thread()->movie();
    const bool withFields = movie && movie->version() >= kWasStaticFieldsVersion;
    const WasStaticTextReader fieldText = g_wasStaticText.load();
    for (SObject* child = container->firstChild(); child; child = child->nextSibling()) {
        std::u16string piece;
        // An unreadable static text abandons the whole snapshot, because leaving it out would
        // shift the index of each character after it. An edit-text field that does not qualify is
        // just skipped and takes no indexes.
        if (child->characterType() == CharacterDefinition::kStaticText) {
            if (!SObject::getStaticText(child, 0, INT32_MAX, std::u16string(), &piece, nullptr))
                return nullptr;
        } else if (child->characterType() != CharacterDefinition::kEditText || !withFields || !fieldText
            || !fieldText(child, player, &piece)) {
            continue;
        }
        Item item;
        item.characterCount = int32_t(piece.size());
        item.depth = child->depth;
        // The key is copied here, so a later change of tab index does not reorder an existing
        // snapshot. Keys 3, -1, 3 sort to -1, 3, 3, with the two 3s still in child order.
        item.sortKey = child->tabIndex();
        if (byName)
            item.name = instanceName(child);
        record->m_text += piece;
        record->m_totalCharacters += item.characterCount;
        record->m_items.push_back(std::move(item));
    }
    // 5. Sort the items by their keys, keeping equal ones in order.
    std::stable_sort(record->m_items.begin(), record->m_items.end(),
        [](const Item& a, const Item& b) { return a.sortKey < b.sortKey; });
    // 6. Clear the static texts' selections.
    for (SObject* child = container->firstChild(); child; child = child->nextSibling())
        if (child->characterType() == CharacterDefinition::kStaticText)
            SObject::clearTextSelection(child);
    return record;
}

// Going away removes the selections from the static texts it can still find. With the player
// forgotten or shutting down it returns before touching the display list.
TextSnapshotRecord::~TextSnapshotRecord()
{
    if (!m_player || m_player->isShuttingDown())
        return;
    if (SObject* container = findContainer())
        for (const Item& item : m_items)
            SObject::clearTextSelection(findItemNode(container, item));
}

// Walks down from the root one stored level at a time, by name or by depth. A level without a
// match sets at to null, which ends the loop.
SObject* TextSnapshotRecord::findContainer() const
{
    SObject* at = m_root;
    for (size_t level = 0; at && level < m_levelDepths.size(); ++level) {
        SObject* next = nullptr;
        // The test on next stops at the first match, so among siblings sharing a name the earliest
        // child wins.
        for (SObject* child = at->firstChild(); child && !next; child = child->nextSibling())
            if (m_byName ? child->hasTextName() && instanceName(child) == m_levelNames[level]
                         : child->depth == m_levelDepths[level])
                next = child;
        at = next;
    }
    // With no stored levels the walk never leaves m_root, and that counts as not found. The kind
    // is checked again because another object may now sit at the same depth or name.
    return at != m_root && isContainerKind(at) ? at : nullptr;
}

// Callers must expect null: the first child that matches decides, and if it is not a static text
// the search stops there. Items made from edit-text fields therefore have no node here, though
// their characters still count.
SObject* TextSnapshotRecord::findItemNode(SObject* container, const Item& item) const
{
    for (SObject* child = container ? container->firstChild() : nullptr; child;
         child = child->nextSibling()) {
        const bool match = m_byName ? child->hasTextName() && instanceName(child) == item.name
                                    : child->depth == item.depth;
        if (match)
            return child->characterType() == CharacterDefinition::kStaticText ? child : nullptr;
    }
    return nullptr;
}

// The count is the one taken at creation; the lookup just turns it into 0 once the container is
// gone.
int32_t TextSnapshotRecord::charCount() const
{
    return findContainer() ? m_totalCharacters : 0;
}

// Cuts a snapshot range into one piece per item and calls visit with item-local, inclusive bounds.
// The node given to visit may be null. Without a container or any characters, visit is not called.
template <typename Visit> void TextSnapshotRecord::walkRange(int32_t begin, int32_t last, Visit&& visit)
{
    SObject* container = findContainer();
    const int64_t total = m_totalCharacters;
    if (!container || total <= 0)
        return;
    // Both bounds are clamped to 0..total-1, and last is raised to at least begin, so one
    // character or more is covered. With total 10, the range 5..2 becomes 5..5 and -3..20 becomes
    // 0..9.
    int64_t first = std::min<int64_t>(std::max<int64_t>(begin, 0), total - 1);
    int64_t end = std::min<int64_t>(std::max<int64_t>({ int64_t(last), int64_t(begin), 0 }), total - 1);
    int64_t start = 0;
    // first and end are kept relative to the current item by subtracting the counts passed. With
    // counts 4, 3, 5 and the range 2..8, the pieces are 2..3, 0..2 and 0..1. An item of count 0 is
    // passed over, since first < 0 cannot hold.
    for (const Item& item : m_items) {
        const int64_t n = item.characterCount;
        if (first < n) {
            visit(findItemNode(container, item), item, int32_t(start), int32_t(first),
                int32_t(std::min(end, n - 1)));
            if (end < n)
                return;
            // The range has begun, so each later piece starts at its item's first character.
            first = 0;
        } else {
            first -= n;
        }
        end -= n;
        start += n;
    }
}

void TextSnapshotRecord::setSelected(int32_t begin, int32_t last, bool select)
{
    walkRange(begin, last, [&](SObject* node, const Item& item, int32_t, int32_t from, int32_t to) {
        SObject::setTextSelected(node, item.characterCount, from, to, select ? 1 : 0);
    });
}

// True as soon as one character of the range is selected; it does not require the whole range.
bool TextSnapshotRecord::getSelected(int32_t begin, int32_t last)
{
    bool any = false;
    walkRange(begin, last, [&](SObject* node, const Item&, int32_t, int32_t from, int32_t to) {
        any |= SObject::isTextSelected(node, from, to);
    });
    return any;
}

// Without line ends the text comes from the copy made at creation; with them it is read again from
// the nodes, so it follows their present content.
std::u16string TextSnapshotRecord::getText(int32_t begin, int32_t last, bool withLineEnds)
{
    std::u16string out;
    if (!withLineEnds) {
        const int64_t total = int64_t(m_text.size());
        if (!findContainer() || total == 0)
            return out;
        // Same clamping as walkRange, repeated because this path slices m_text directly; the + 1
        // below makes the end inclusive.
        const int64_t first = std::min<int64_t>(std::max<int64_t>(begin, 0), total - 1);
        const int64_t end
            = std::min<int64_t>(std::max<int64_t>({ int64_t(last), int64_t(begin), 0 }), total - 1);
        return m_text.substr(size_t(first), size_t(end - first + 1));
    }
    const SObject* previous = nullptr;
    walkRange(begin, last, [&](SObject* node, const Item&, int32_t, int32_t from, int32_t to) {
        std::u16string piece;
        SObject::getStaticText(node, from, to, u"\n", &piece, nullptr);
        // A break goes between pieces of different nodes, not before the first. After an item
        // without a node previous is null, so the next piece adds no second break.
        if (previous && previous != node)
            out += u'\n';
        out += piece;
        previous = node;
    });
    return out;
}

std::u16string TextSnapshotRecord::getSelectedText(bool withLineEnds)
{
    std::u16string out;
    SObject* container = findContainer();
    if (!container)
        return out;
    int32_t start = 0;
    const SObject* previous = nullptr;
    for (const Item& item : m_items) {
        SObject* node = findItemNode(container, item);
        const TextSelection* selection = node ? node->textSelection() : nullptr;
        // The selection bytes may be fewer than the item's characters, so both lengths bound the
        // loop; characters beyond the bytes count as unselected.
        for (int32_t i = 0; selection && i < item.characterCount && size_t(i) < selection->bytes.size();
             ++i) {
            if (!selection->bytes[size_t(i)])
                continue;
            if (!withLineEnds) {
                if (size_t(start + i) < m_text.size())
                    out += m_text[size_t(start + i)];
                continue;
            }
            std::u16string piece;
            SObject::getStaticText(node, i, i, u"\n", &piece, nullptr);
            if (previous && previous != node)
                out += u'\n';
            out += piece;
            previous = node;
        }
        // Must advance for items without a node or selection too, or later items would read from
        // the wrong place.
        start += item.characterCount;
    }
    return out;
}

// Searches the joined text, so a match may run across two items. The result is an index from the
// beginning of the text, not from start: "L" in "Hello" from 1, ignoring case, gives 2.
int32_t TextSnapshotRecord::findText(int32_t start, const std::u16string* text, bool caseSensitive) const
{
    if (!text || text->empty() || m_text.empty() || !findContainer() || start < 0
        || size_t(start) >= m_text.size())
        return -1;
    const auto equal = [caseSensitive](char16_t a, char16_t b) {
        return caseSensitive ? a == b : foldCase(a) == foldCase(b);
    };
    const auto found = std::search(m_text.begin() + start, m_text.end(), text->begin(), text->end(), equal);
    return found == m_text.end() ? -1 : int32_t(found - m_text.begin());
}

// A direct hit on a glyph returns at once. Otherwise nearest and nearestDistance are carried from
// item to item, so the closest glyph of the whole snapshot remains at the end.
int32_t TextSnapshotRecord::hitTestTextNearPos(double x, double y, double maxDistance)
{
    SObject* container = findContainer();
    if (!container)
        return -1;
    // Clamps before the cast, as converting an out-of-range double to int32_t is undefined; NaN
    // becomes 0.
    const auto twips = [](double pixels) {
        const double v = std::nearbyint(pixels * 20);
        return std::isnan(v) ? 0 : int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
    };
    const int64_t allowed = std::fabs(maxDistance) >= 32767 ? 32767 : twips(maxDistance);
    int32_t nearest = -1;
    int64_t nearestDistance = INT64_MAX;
    int32_t start = 0;
    for (const Item& item : m_items) {
        if (SObject* node = findItemNode(container, item)) {
            const int32_t hit
                = SObject::hitTestGlyphs(node, twips(x), twips(y), start, &nearest, &nearestDistance);
            if (hit >= 0)
                return hit;
        }
        start += item.characterCount;
    }
    // The distances compare as squares: a maxDistance of 3 pixels is 60 twips, so up to 3600 is
    // accepted. With 0, a direct hit is needed.
    if (allowed != 0 && nearest >= 0 && nearestDistance <= allowed * allowed)
        return nearest;
    return -1;
}

void TextSnapshotRecord::setSelectColor(uint32_t rgb)
{
    SObject* container = findContainer();
    if (!container)
        return;
    // Stored as the bytes blue, green, red, 255: 0xFF000000 | rgb read in
    // memory order.
    const uint32_t color = 0xFF000000u | (rgb & 0xFFFFFFu);
    for (const Item& item : m_items)
        SObject::setTextSelectColor(findItemNode(container, item), item.characterCount, color);
}

bool TextSnapshotRecord::getTextRunInfo(int32_t begin, int32_t last, std::vector<StaticGlyphRunInfo>* out)
{
    bool ok = true;
    // Run information counts last in: begin..last are both reported.
    walkRange(begin, last, [&](SObject* node, const Item&, int32_t, int32_t from, int32_t to) {
        // After a failure the remaining pieces are skipped, but what was already appended to out
        // stays.
        if (ok && !SObject::getTextRunInfo(node, from, to, out))
            ok = false;
    });
    return ok;
}
