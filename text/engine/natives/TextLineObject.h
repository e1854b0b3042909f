// text/engine/natives/TextLineObject.h
//
// TextLineObject: the native half of vexa.text.engine.TextLine, one line a
// text block made. It is a display container (its node shows the line)
// and a link of its block's chain: the block, the lines before and after
// it, the text-block index it starts at and how many characters it holds,
// and whether it still shows the block's content as it is (its validity).
// It also keeps what the block broke it with (positions in the block's
// paragraph, the width asked for, forceFit) so that the block can break
// it again, and the widths and metrics the break gave.
//
// Invariants:
//  1. A line with a block is in that block's chain: previousLine and
//     nextLine point back at it; a line without a block has no links.
//  2. A "static" line has no block and never changes validity again.
#pragma once

#include "gen/platform/TextLine.h"
#include "player/display/DisplayGeometry.h"
#include "player/display/natives/ContainerObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "text/engine/BlockParagraph.h"
#include "text/engine/TextDumpWriter.h"

#include <functional>
#include <memory>
#include <vector>

namespace fontengine {
struct FontAllocator;
struct FontInstance;
struct LineStream;
}

namespace tvmplus {

class EventDispatcherObject;
class GraphicElementObject;
class LineDeviceText;
class EventObject;
class ObjectVectorObject;
class TextBlockObject;
class TextLineMirrorRegionObject;

class TextLineObject final : public ContainerObject, public TextLayoutDependent {
public:
    enum Validity : int32_t { kValid = 0, kPossiblyInvalid = 1, kInvalid = 2, kStatic = 3 };
    // The character id a line's node shows, one no movie defines.
    static constexpr uint16_t kTextLineCharacterId = 0xFFF1;

    TextLineObject(VTable* vtable, ScriptObject* delegate);
    ~TextLineObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;
    // The dispatcher's bytes and the line's display node's: the node's
    // base, and its edges when it has built them.
    uint64_t memorySize() const override;

    // A new line of no block, made without the script constructor.
    static TextLineObject* create(Toplevel* toplevel);

    // --- Natives ------------------------------------------------------------------
    TextBlockObject* getTextBlock() const { return m_textBlock; }
    TextLineObject* getPreviousLine() const { return m_previousLine; }
    TextLineObject* getNextLine() const { return m_nextLine; }
    int32_t getTextBlockBeginIndex() const { return m_beginIndex; }
    int32_t getRawTextLength() const { return m_rawTextLength; }
    String* getValidity();
    void setValidity(String* value);
    double getSpecifiedWidth() const { return m_specifiedWidth; }
    double getTextWidth() const { return m_textWidth / 2048.0; }
    double getUnjustifiedTextWidth() const { return m_unjustifiedWidth / 2048.0; }
    bool getHasTabs() const { return m_hasTabs; }
    double getAscent() const { return m_metrics.ascent / 2048.0; }
    double getDescent() const { return -m_metrics.descent / 2048.0; }
    double getTextHeight() const { return getAscent() + getDescent(); }
    bool getHasGraphicElement() const { return !m_graphics.empty(); }
    // The line's extent with its inline graphics: what stands above and
    // below the baseline, whichever reaches further.
    double getTotalAscent() const;
    double getTotalDescent() const;
    double getTotalHeight() const { return getTotalAscent() + getTotalDescent(); }
    int32_t getAtomCount() const { return m_atomCount; }
    // A baseline's position below the line's zero baseline, in pixels.
    double getBaselinePosition(String* baseline);
    // The atoms (clusters) of the line in the engine's order: the first
    // whose text-block range holds charIndex, or -1; the others raise
    // RangeError 2006 for an index outside 0 to atomCount - 1.
    int32_t getAtomIndexAtCharIndex(int32_t charIndex);
    // The first atom whose box, edges included, holds the stage point taken
    // into the line (NaN counting as 0), or -1.
    int32_t getAtomIndexAtPoint(double stageX, double stageY);
    ScriptObject* getAtomBounds(int32_t atomIndex);
    double getAtomCenter(int32_t atomIndex) { return atom(atomIndex).center / 2048.0; }
    int32_t getAtomBidiLevel(int32_t atomIndex) { return atom(atomIndex).level; }
    int32_t getAtomTextBlockBeginIndex(int32_t atomIndex) { return atom(atomIndex).begin; }
    int32_t getAtomTextBlockEndIndex(int32_t atomIndex) { return atom(atomIndex).end; }
    bool getAtomWordBoundaryOnLeft(int32_t atomIndex) { return atom(atomIndex).wordLeft; }
    String* getAtomTextRotation(int32_t atomIndex);
    DisplayObjectObject* getAtomGraphic(int32_t atomIndex);
    TextSnapshotObject* getTextSnapshot() { return nullptr; }
    // The line's mirror regions (a Vector of TextLineMirrorRegion), or
    // null when no element it shows has an event mirror.
    ScriptObject* getMirrorRegions() const;
    // The first region delivering to mirror, or null; a line without
    // regions, or a null among them, is a null reference (TypeError 1009).
    TextLineMirrorRegionObject* mirrorRegionFor(EventDispatcherObject* mirror);
    // The line as XML (TextDumpWriter), or null unless it is "valid".
    String* dump();

    // --- What the block uses -------------------------------------------------------------
    int32_t validity() const { return m_validity; }
    // Writes the validity; "static" leaves the block. With notify the
    // block learns that its first invalid line may have changed.
    void storeValidity(int32_t value, bool notify);
    void setTextBlock(TextBlockObject* block);
    void setPreviousLine(TextLineObject* line);
    void setNextLine(TextLineObject* line);
    void setRawTextLength(int32_t length) { m_rawTextLength = length; }

    // A line with mirror regions is listened to for what their mirrors
    // hear, and for the mouse moving over it or leaving it (which tell the
    // mirrors the mouse entered or left their regions).
    bool hasListeners(String* type, bool checkSecurity) override;
    // After the line's own listeners, an event the line hears (as target
    // or on its way up) goes on to the mirrors of the regions it concerns.
    void invokeListeners(EventObject* event, bool isStage) override;

    // What a break gave the line: the paragraph positions it covers, the
    // text-block indices, the width asked for and the result.
    struct Layout {
        int32_t startPosition = 0;
        int32_t endPosition = 0;
        int32_t contentEndPosition = 0;
        int32_t beginIndex = 0;
        int32_t endIndex = 0;
        int32_t contentEndIndex = 0;
        double specifiedWidth = 0;
        bool forceFit = false;
        bool hasTabs = false;
        // The line is made again in place (recreateTextLine).
        bool reuse = false;
        fontengine::LineResult result {};
        ParagraphMetrics metrics {};
    };
    // Fills the line from a break and makes it "valid"; with a paragraph,
    // the line's glyphs are recorded from it (the line outlives it). A
    // reused line's node first loses what script set on it; its children
    // wait for dropReusedChildren.
    void fillFromLayout(TextBlockObject* block, const Layout& layout, BlockParagraph* paragraph = nullptr);
    // Removes the children a reuse left on the line. Their removal raises
    // display-list events, whose listeners may lay text out: the block
    // calls it once the text engine lock is let go.
    void dropReusedChildren();
    // The line element of a dump, at the writer's depth.
    void writeDump(TextDumpWriter& writer);
    // Each inline graphic's holder becomes a child of the line, placed
    // where the line laid the graphic out, turned with the line.
    void placeGraphics();
    // The mirror regions of the elements with event mirrors over the
    // text-block indices [begin, end) (after the line is linked into the
    // chain: a region continues the same element's in the line before).
    void buildMirrorRegions(int32_t begin, int32_t end);
    void appendMirrorRegion(TextLineMirrorRegionObject* region);
    TextDumpWriter::Callbacks dumpCallbacks();
    void layoutContextGone() override;
    int32_t startPosition() const { return m_startPosition; }
    int32_t endPosition() const { return m_endPosition; }
    bool forceFit() const { return m_forceFit; }
    // Lines whose break leaves running state in the engine are broken
    // again when lines are made out of order.
    bool carriesLineState() const { return m_lineState; }

    // What the recording says of each atom: its pen range and centre along
    // the line, its text-block indices (begin < end), its bidi level and
    // whether a word starts at its left.
    struct AtomRecord {
        int32_t left;
        int32_t right;
        int32_t center;
        int32_t begin;
        int32_t end;
        int32_t level;
        bool wordLeft;
    };

    // How far an inline graphic's box reaches above and below the
    // baseline (1/2048 pixel, y up); the element is the line's to look up.
    struct GraphicExtent {
        const GraphicElementObject* element;
        int32_t top;
        int32_t bottom;
    };

    // One glyph of the line as it is drawn: its font, size (1/2048 pixel
    // per em), colour (ARGB), pen position in the line (1/2048 pixel, y
    // up) and rotation code, nested runs and the line's turn included.
    struct PlacedGlyph {
        fontengine::FontInstance* font;
        uint32_t glyph;
        int32_t size;
        uint32_t color;
        int32_t x;
        int32_t y;
        int32_t rotation;
        // Its format asks for advanced anti-aliasing.
        bool advanced;
    };
    // Every glyph of the native line in order; nothing without one.
    void forEachGlyph(const std::function<void(const PlacedGlyph&)>& visit) const;
    // What the line's fonts were opened with, for their glyph scalers.
    fontengine::FontAllocator* fontAllocator() const;
    // The line's box and its glyphs' ink, twips: the display node's bounds.
    SRECT nodeBounds() const;
    // What draws the line's device-font glyphs, made on first use for the
    // line's node; null without a node.
    LineDeviceText* deviceText();
    LineDeviceText* existingDeviceText() const { return m_deviceText.get(); }

    platformlib::TextLineSlots m_slots {};

private:
    TextBlockObject* m_textBlock = nullptr; // counted
    TextLineObject* m_previousLine = nullptr; // counted
    TextLineObject* m_nextLine = nullptr; // counted
    int32_t m_beginIndex = 0;
    int32_t m_rawTextLength = 0;
    int32_t m_validity = kValid;
    double m_specifiedWidth = 0;
    int32_t m_textWidth = 0;
    int32_t m_unjustifiedWidth = 0;
    bool m_hasTabs = false;
    bool m_forceFit = false;
    bool m_lineState = false;
    // A reuse reset the node; its children are still to go.
    bool m_reusedChildrenPending = false;
    int32_t m_startPosition = 0;
    int32_t m_endPosition = 0;
    int32_t m_contentEndPosition = 0;
    ParagraphMetrics m_metrics {};
    int32_t m_rotation = 0;
    int32_t m_atomCount = 0;
    std::vector<AtomRecord> m_atoms;
    std::vector<GraphicExtent> m_graphicExtents;
    const AtomRecord& atom(int32_t index);
    // An atom's box in the line, 1/2048 pixel, y down.
    struct AtomBox {
        int32_t x0, y0, x1, y1;
    };
    AtomBox atomBox(const AtomRecord& a) const;
    // The highest graphic top and lowest graphic bottom, 1/2048 pixel, up.
    int32_t m_graphicTop = 0;
    int32_t m_graphicBottom = 0;
    // The glyphs as the font engine walked them, and the graphic elements
    // among them (kept so that the recorded pointers stay theirs).
    fontengine::LineStream* m_nativeLine = nullptr;
    TextLayoutContext* m_nativeLineContext = nullptr;
    // The device text's own surface and renderer, kept across frames.
    std::unique_ptr<LineDeviceText> m_deviceText;
    std::vector<ScriptObject*> m_graphics; // counted
    void releaseNativeLine();
    // The regions of the elements with event mirrors over the text-block
    // indices [begin, end), linked to the same elements' regions of the
    // line before.
    ObjectVectorObject* m_mirrorRegions = nullptr; // counted
    void clearMirrorRegions();
    void mirrorEvent(EventObject* event);
    // Set while the line asks or feeds its mirrors: a mirror that is the
    // line again (or leads back to it) is then an ordinary dispatcher.
    bool m_askingMirrors = false;
    bool m_feedingMirrors = false;
    void showOnNode();
    // The node of a line made again shows it as a new one would: what
    // script set on it (transform, colour, blending, mask, grid, its own
    // surface, accessibility) goes back to the defaults.
    void resetNodeForReuse();
    void measureNativeLine(BlockParagraph* paragraph);
};

class TextLineClass final : public ClassClosure {
public:
    using InstanceType = TextLineObject;
    explicit TextLineClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    platformlib::TextLineClassSlots m_slots {};
};

} // namespace tvmplus
