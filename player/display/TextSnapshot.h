// player/display/TextSnapshot.h
//
// TextSnapshotRecord: one character index space over the static texts of a
// sprite or movie clip. The record keeps only the path from a root node to
// the container (by child depth or by instance name) and the items' counts,
// depths, names and tab-index sort keys; every operation finds the
// container and its items again, so a container that went away, or whose
// name changed, makes the snapshot act on nothing.
//
// Invariants:
//  1. levels holds 1..32 entries, from the root downwards; items are sorted
//     by sort key (stable), text stays in child order.
//  2. totalCharacters is the sum of the items' counts and text's length.
#pragma once

#include "player/display/StaticTextGlyphs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VHgc {
class GCRoot;
}

class CorePlayer;
class SObject;

class TextSnapshotRecord {
public:
    static constexpr int kMostLevels = 32;

    struct Item {
        int32_t characterCount = 0;
        int32_t depth = 0;
        int32_t sortKey = -1;
        std::string name;
    };

    // The snapshot of container's static texts, the path found from root;
    // null when container is no sprite or movie root, has no timeline, lies
    // more than 32 levels below root, or a text cannot be read.
    static std::unique_ptr<TextSnapshotRecord> create(
        CorePlayer* player, SObject* container, bool byName, SObject* root);
    ~TextSnapshotRecord();
    // For an owner that goes when the player may be gone already: the
    // record then leaves the texts' selections as they are when it goes.
    void forgetPlayer() { m_player = nullptr; }
    TextSnapshotRecord(const TextSnapshotRecord&) = delete;
    TextSnapshotRecord& operator=(const TextSnapshotRecord&) = delete;

    int32_t charCount() const;
    void setSelected(int32_t begin, int32_t last, bool select);
    bool getSelected(int32_t begin, int32_t last);
    std::u16string getText(int32_t begin, int32_t last, bool withLineEnds);
    std::u16string getSelectedText(bool withLineEnds);
    // Case-insensitive compares fold ASCII letters.
    int32_t findText(int32_t start, const std::u16string* text, bool caseSensitive) const;
    int32_t hitTestTextNearPos(double x, double y, double maxDistance);
    // Every item's selection colour becomes blue, green, red, 255 of rgb.
    void setSelectColor(uint32_t rgb);
    // False when a node's run information failed; out holds what came.
    bool getTextRunInfo(int32_t begin, int32_t last, std::vector<StaticGlyphRunInfo>* out);

    // The whole text of an edit-text node whose field was static text in
    // the authoring tool, "\r" between paragraphs; false for any other
    // node. The text fields install it (they sit above the display list);
    // without one no edit-text node is an item.
    using WasStaticTextReader = bool (*)(SObject* node, CorePlayer* player, std::u16string* text);
    static void setWasStaticTextReader(WasStaticTextReader reader);

    const std::vector<Item>& items() const { return m_items; }
    const std::u16string& text() const { return m_text; }
    int levelCount() const { return int(m_levelDepths.size()); }

private:
    TextSnapshotRecord() = default;
    // The container found again from the root, null when gone.
    SObject* findContainer() const;
    SObject* findItemNode(SObject* container, const Item& item) const;
    // Visits each item piece of first..last (item-local bounds).
    template <typename Visit> void walkRange(int32_t begin, int32_t last, Visit&& visit);

    CorePlayer* m_player = nullptr;
    SObject* m_root = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_rootRoot;
    bool m_byName = false;
    std::vector<int32_t> m_levelDepths;
    std::vector<std::string> m_levelNames;
    std::vector<Item> m_items;
    std::u16string m_text;
    int32_t m_totalCharacters = 0;
};
