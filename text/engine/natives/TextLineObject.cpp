// text/engine/natives/TextLineObject.cpp
#include "text/engine/natives/TextLineObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/MouseEvent.h"
#include "gen/platform/Rectangle.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "player/input/MouseState.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/FontCharacter.h"
#include "render/software/text/TextLineNode.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/AtomList.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "text/engine/EngineJustifier.h"
#include "text/engine/natives/GraphicElementObject.h"
#include "text/engine/natives/GroupElementObject.h"
#include "text/engine/natives/TextBlockObject.h"
#include "text/engine/natives/TextElementObject.h"
#include "text/engine/natives/TextEngineNames.h"
#include "text/engine/natives/TextLineDrawing.h"
#include "text/engine/natives/TextLineMirrorRegionObject.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/LineOutput.h"
#include "text/fonts/PlatformFont.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace tvmplus {

TextLineObject::TextLineObject(VTable* vtable, ScriptObject* delegate)
    : ContainerObject(vtable, delegate)
{
}

// The recorded stream goes first, because releaseNativeLine also takes this line off its layout
// context's list of dependents, which must not keep a dying line.
TextLineObject::~TextLineObject()
{
    releaseNativeLine();
    for (ScriptObject*& graphic : m_graphics)
        releaseFieldOfDying(this, &graphic);
    releaseFieldOfDying(this, &m_textBlock);
    releaseFieldOfDying(this, &m_previousLine);
    releaseFieldOfDying(this, &m_nextLine);
    releaseFieldOfDying(this, &m_mirrorRegions);
}

// Counts the display side in one of three ways: nothing without a node, the device text's own node
// once deviceText has made it, and otherwise a base size plus the outlines if the node holds any.
uint64_t TextLineObject::memorySize() const
{
    const SObject* shown = node();
    if (!shown)
        return EventDispatcherObject::memorySize();
    // Until the node draws device text it has no surface of its own, nor
    // the core and the bitmap fill one brings.
    if (m_deviceText)
        return EventDispatcherObject::memorySize() + m_deviceText->node().memorySize();
    return EventDispatcherObject::memorySize() + TextLineNode::kBaseSize
        + (shown->edges ? TextLineNode::kEdgesSize : 0);
}

// Made on first request and kept afterwards. The result is null while the line has no display
// node, so callers have to test it.
LineDeviceText* TextLineObject::deviceText()
{
    if (!m_deviceText && node())
        m_deviceText = std::make_unique<LineDeviceText>(this, node());
    return m_deviceText.get();
}

bool TextLineObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ContainerObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_textBlock);
    gc->traceObjectPointer(m_previousLine);
    gc->traceObjectPointer(m_nextLine);
    gc->traceObjectPointer(m_mirrorRegions);
    // The graphics are counted pointers like the single fields above, so each one is reported as
    // well.
    for (ScriptObject* graphic : m_graphics)
        gc->traceObjectPointer(graphic);
    return false;
}

namespace {

// What every line's node shows: one record of no movie, made on first use
// and kept for the process, so a node that outlives its movie, or belongs
// to another player, never points at a freed record. Nothing writes to it
// once made.
CharacterDefinition* textLineCharacter()
{
    static CharacterDefinition* const record = [] {
        auto* made = new CharacterDefinition();
        made->kind = CharacterDefinition::kTextLine;
        made->id = TextLineObject::kTextLineCharacterId;
        return made;
    }();
    return record;
}

} // namespace

// Makes an empty line with a dressed display node. The text, metrics and block come later, from
// fillFromLayout.
TextLineObject* TextLineObject::create(Toplevel* toplevel)
{
    auto* type = platformlib::TextLine_class<TextLineClass>(toplevel);
    Atom receiver = kUndefinedAtom;
    const Atom made = type->constructNative(ClassClosure::createNativeInstance<TextLineObject>, 0, &receiver);
    auto* line = static_cast<TextLineObject*>(atomPointer<ScriptObject>(made));
    // The node is a text line from the start, named as the player names
    // the instances it makes; a line laid out again keeps its node and name.
    if (SObject* shown = line->node()) {
        shown->setCharacter(textLineCharacter());
        if (CorePlayer* player = line->corePlayer())
            player->nameNewInstance(shown);
    }
    return line;
}

String* TextLineObject::getValidity()
{
    return enumNameOrNull(this, kTextLineValidityNames, m_validity);
}

// From script a line only ever gets less valid: a valid line may become
// invalid or static, a possibly invalid one invalid or static, an invalid
// one static; a static line stays as it is.
void TextLineObject::setValidity(String* value)
{
    PlayerToplevel* top = playerToplevelOf(this);
    // A name that is none of the four is refused like a refused change.
    const int32_t wanted = top->enumArgumentValue(kTextLineValidityNames, "validity", value);
    // Setting the present state again does nothing, and it has to be tested before the table
    // below, which would refuse it for some states.
    if (wanted == m_validity)
        return;
    // Equal states have already returned, so from valid this leaves invalid and static. From
    // invalid only static passes, and from static nothing does.
    const bool allowed = (m_validity == kValid && wanted != kPossiblyInvalid)
        || (m_validity == kPossiblyInvalid && wanted != kValid)
        || (m_validity == kInvalid && wanted == kStatic);
    if (!allowed)
        top->throwArgumentError(2008, core()->newStringLatin1("validity"));
    storeValidity(wanted, true);
    // A static line shows its graphics on its own from now on.
    if (wanted == kStatic)
        placeGraphics();
}

// The single place where a later change of state is stored. The new value is set before the block
// is called, so whatever asks the line during detachLine already sees it static.
void TextLineObject::storeValidity(int32_t value, bool notify)
{
    m_validity = value;
    // A static line no longer belongs to its block: it leaves the chain,
    // whose other lines close up around it.
    if (value == kStatic && m_textBlock)
        m_textBlock->detachLine(this);
    // The block is tested again because detachLine may have taken it from the line. With notify
    // false the state changes without the block being told to look for its first invalid line.
    if (m_textBlock && notify)
        m_textBlock->markFirstInvalidLineDirty();
}

void TextLineObject::setTextBlock(TextBlockObject* block)
{
    storeCountedField(gc(), this, &m_textBlock, block);
}

// Sets this side of the link only. The neighbour's next link is a separate counted reference that
// the caller has to keep in step.
void TextLineObject::setPreviousLine(TextLineObject* line)
{
    storeCountedField(gc(), this, &m_previousLine, line);
}

void TextLineObject::setNextLine(TextLineObject* line)
{
    storeCountedField(gc(), this, &m_nextLine, line);
}

// Frees the recorded stream with the allocator of the context it was recorded under, so the
// context pointer is dropped last. Both fields end null, which makes a second call harmless. The
// atom records stay, as they are plain numbers that do not point into the stream.
void TextLineObject::releaseNativeLine()
{
    if (m_nativeLine && m_nativeLineContext)
        freeLineStream(m_nativeLineContext->allocator(), m_nativeLine);
    if (m_nativeLineContext)
        m_nativeLineContext->removeDependent(this);
    m_nativeLine = nullptr;
    m_nativeLineContext = nullptr;
}

// Has to run while the context's allocator still works, since the stream is freed through it.
// Afterwards the line has no glyphs to walk, but its atoms can still be asked for.
void TextLineObject::layoutContextGone()
{
    releaseNativeLine();
}

namespace {

// One walk of a recorded line: its clusters counted, its graphics' boxes
// taken in (a box stands on its baseline, its height above it).
struct LineExtent {
    fontengine::LineVisitor base; // first: the engine hands it back
    const BlockParagraph* paragraph;
    std::vector<TextLineObject::AtomRecord>* list;
    int32_t atoms = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    std::vector<TextLineObject::GraphicExtent>* graphics;

    // The cast works only because base is the first member and so shares the address of the whole
    // struct.
    static LineExtent* of(fontengine::LineVisitor* v) { return reinterpret_cast<LineExtent*>(v); }
    static void graphic(
        fontengine::LineVisitor* v, uint32_t, const void* clientData, int32_t, int32_t y, uint32_t)
    {
        // The pointer goes back through ScriptObject, the type under which fillFromLayout stores
        // the same elements, before it is narrowed to the graphic element.
        const auto* element = static_cast<const GraphicElementObject*>(
            static_cast<const ScriptObject*>(paragraphElementOf(clientData)));
        const int32_t height = element ? engineSpacing(element->getElementHeight()) : 0;
        // The sum is made in 64 bits and capped, so a very tall graphic high on the line cannot
        // wrap to a negative top.
        const int32_t top = int32_t(std::min<int64_t>(int64_t(y) + height, INT32_MAX));
        // Both extremes start at 0, the baseline, so top never falls below it and bottom never
        // rises above it.
        of(v)->top = std::max(of(v)->top, top);
        of(v)->bottom = std::min(of(v)->bottom, y);
        of(v)->graphics->push_back({ element, top, y });
    }
    static void cluster(fontengine::LineVisitor* v, int32_t xLeft, int32_t xCenter, int32_t xRight,
        int32_t offsetLeft, int32_t offsetRight, int32_t wordLeft, int32_t, int32_t level)
    {
        ++of(v)->atoms;
        // The two offsets can come in either order, so they are sorted here. Lookups by character
        // rely on begin not being greater than end.
        of(v)->list->push_back({ xLeft, xRight, xCenter, std::min(offsetLeft, offsetRight),
            std::max(offsetLeft, offsetRight), level, wordLeft != 0 });
    }
};

} // namespace

// Called while the paragraph, and so every element it points to, lives.
void TextLineObject::measureNativeLine(BlockParagraph* paragraph)
{
    // Everything is cleared before the stream is tested, so without a stream the line is left with
    // no atoms and no graphic boxes. fillFromLayout uses this to empty the line before it records
    // anew.
    m_atomCount = 0;
    m_atoms.clear();
    m_graphicExtents.clear();
    m_graphicTop = m_graphicBottom = 0;
    if (!m_nativeLine)
        return;
    // Only the graphic and cluster callbacks are filled in; the walk has no use for the other
    // events of the stream.
    LineExtent walk { { nullptr, LineExtent::graphic, nullptr, nullptr, nullptr, LineExtent::cluster },
        paragraph, &m_atoms, 0, 0, 0, &m_graphicExtents };
    fontengine::replayLine(m_nativeLine, &walk.base);
    m_atomCount = walk.atoms;
    m_graphicTop = walk.top;
    m_graphicBottom = walk.bottom;
}

// Engine units are 1/2048 pixel. A graphic reaching 40960 units above the baseline makes the total
// ascent at least 20 pixels, however small the text is.
double TextLineObject::getTotalAscent() const
{
    return std::max(getAscent(), m_graphicTop / 2048.0);
}

double TextLineObject::getTotalDescent() const
{
    // Engine y grows upwards, so a graphic below the baseline has a negative bottom: -4096 becomes
    // a descent of 2 pixels.
    return std::max(getDescent(), -m_graphicBottom / 2048.0);
}

double TextLineObject::getBaselinePosition(String* baseline)
{
    PlayerToplevel* top = playerToplevelOf(this);
    // The numbers are indices into the metrics' baselines array, so the rows have to follow that
    // array's order.
    static constexpr EnumNameRow kSixBaselines[] = { { "ideographicTop", 0 }, { "ideographicCenter", 1 },
        { "ideographicBottom", 2 }, { "roman", 3 }, { "ascent", 4 }, { "descent", 5 }, { nullptr, 0 } };
    const int32_t code = top->enumArgumentValue(kSixBaselines, "baseline", baseline);
    // The sign turns from the engine's upward y to the display's downward one: a baseline 2048
    // units up is reported as -1.
    return -m_metrics.baselines[code] / 2048.0;
}

// The range check shared by the methods that take an atom index from script. It throws before
// indexing, and a negative index is caught before the cast to an unsigned type could hide it.
const TextLineObject::AtomRecord& TextLineObject::atom(int32_t index)
{
    if (index < 0 || size_t(index) >= m_atoms.size())
        toplevel()->throwRangeError(kIndexOutOfBounds);
    return m_atoms[size_t(index)];
}

// Searches the atoms in recorded order and returns the first whose half-open range holds the
// index. With atoms [5,6) and [6,8), index 7 gives atom 1 and index 8 gives -1. Indices count from
// the start of the block, like the atoms' begin values.
int32_t TextLineObject::getAtomIndexAtCharIndex(int32_t charIndex)
{
    for (size_t i = 0; i < m_atoms.size(); ++i)
        if (m_atoms[i].begin <= charIndex && charIndex < m_atoms[i].end)
            return int32_t(i);
    return -1;
}

// The atom's box across the line spans from the line's ascent to its
// descent, or as far as an inline graphic's box reaches, turned with the
// line (1/2048 pixel, y down).
TextLineObject::AtomBox TextLineObject::atomBox(const AtomRecord& a) const
{
    int32_t top = m_metrics.ascent;
    int32_t bottom = m_metrics.descent;
    // A graphic belongs to the atom that begins at the same character of the block. It can only
    // enlarge the box, never shrink it below the line's own ascent and descent.
    for (const GraphicExtent& g : m_graphicExtents)
        if (g.element && const_cast<GraphicElementObject*>(g.element)->getTextBlockBeginIndex() == a.begin) {
            top = std::max(top, g.top);
            bottom = std::min(bottom, g.bottom);
            break;
        }
    // Each case negates and swaps edges so that x0 stays left of x1 and y0 above y1. An atom from
    // 0 to 2048 with top 1536 and bottom -512 gives {0, -1536, 2048, 512} unturned, and {-1536,
    // -2048, 512, 0} for rotation 1.
    switch (m_rotation & 3) {
    case 1:
        return { -top, -a.right, -bottom, -a.left };
    case 2:
        return { -a.right, bottom, -a.left, top };
    case 3:
        return { bottom, a.left, top, a.right };
    default:
        return { a.left, -top, a.right, -bottom };
    }
}

ScriptObject* TextLineObject::getAtomBounds(int32_t atomIndex)
{
    const AtomBox box = atomBox(atom(atomIndex));
    // The first slot is the receiver and is not counted in the 4 passed below. Width and height
    // are subtracted as doubles, since the difference of two 32-bit edges may not fit 32 bits.
    Atom argv[5] = { kNullObjectAtom, core()->doubleToAtom(box.x0 / 2048.0),
        core()->doubleToAtom(box.y0 / 2048.0), core()->doubleToAtom((double(box.x1) - box.x0) / 2048.0),
        core()->doubleToAtom((double(box.y1) - box.y0) / 2048.0) };
    return atomPointer<ScriptObject>(platformlib::Rectangle_new(toplevel(), 4, argv));
}

namespace {

// Stage pixels to twips as the player converts them: truncated, NaN as 0,
// clamped so that a far-off point cannot overflow.
int32_t stageTwips(double pixels)
{
    // NaN has to be caught first: clamp would pass it through, and converting it to an integer is
    // undefined. For other values the fraction is cut towards zero, so 1.99 pixels become 39
    // twips.
    if (std::isnan(pixels))
        return 0;
    return int32_t(std::clamp(pixels * 20, double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

// Takes the stage point into the line's own space and compares it with each atom's turned box.
// Without a player or a node the point is used as it stands.
int32_t TextLineObject::getAtomIndexAtPoint(double stageX, double stageY)
{
    SPOINT p { stageTwips(stageX), stageTwips(stageY) };
    if (CorePlayer* player = corePlayer(); player && node())
        player->coordinates().globalToLocal(node(), p, false);
    // Twips to 1/2048 pixel, in 64 bits: the boxes' edges are 32-bit.
    const int64_t x = int64_t(p.x) * 2048 / 20;
    const int64_t y = int64_t(p.y) * 2048 / 20;
    for (size_t i = 0; i < m_atoms.size(); ++i) {
        const AtomBox box = atomBox(m_atoms[i]);
        // All four edges count as inside, so on an edge shared by two atoms the earlier one in the
        // list wins.
        if (box.x0 <= x && x <= box.x1 && box.y0 <= y && y <= box.y1)
            return int32_t(i);
    }
    return -1;
}

String* TextLineObject::getAtomTextRotation(int32_t atomIndex)
{
    // Called only for its range check; the answer is the line's rotation, which is the same for
    // each atom.
    atom(atomIndex);
    return enumNameOrNull(this, kLineRotationNames, m_rotation);
}

DisplayObjectObject* TextLineObject::getAtomGraphic(int32_t atomIndex)
{
    const AtomRecord& a = atom(atomIndex);
    for (ScriptObject* graphic : m_graphics) {
        auto* element = static_cast<GraphicElementObject*>(graphic);
        // Element indices are matched only while the line has a block; without one the result is
        // null.
        if (m_textBlock && element->getTextBlockBeginIndex() == a.begin)
            return element->getGraphic();
    }
    return nullptr;
}

// Fills the line from a finished layout, whether it is new or being used again. The old stream,
// regions and graphics go first, then the new stream is recorded and measured, then the plain
// fields are copied, and only at the end is the node updated. Mirror regions are cleared but not
// made again; that takes a separate call of buildMirrorRegions.
void TextLineObject::fillFromLayout(TextBlockObject* block, const Layout& layout, BlockParagraph* paragraph)
{
    releaseNativeLine();
    clearMirrorRegions();
    for (ScriptObject*& graphic : m_graphics)
        releaseCountedField(&graphic);
    m_graphics.clear();
    measureNativeLine(nullptr);
    // With no paragraph, no buffer or a failed one, the line still takes the layout's metrics and
    // range but has no stream, atoms or graphics.
    if (paragraph && paragraph->buffer() && !paragraph->error()) {
        TextLayoutContext* context = TextLayoutContext::current();
        m_nativeLine = context ? recordLine(paragraph->buffer(), layout.startPosition,
                           layout.contentEndPosition, layout.endPosition, 0)
                               : nullptr;
        if (m_nativeLine) {
            // The context is remembered only together with a stream, and the line registers with
            // it so that it is told through layoutContextGone.
            m_nativeLineContext = context;
            context->addDependent(this);
        }
        measureNativeLine(paragraph);
        for (int32_t k = layout.startPosition; k < layout.endPosition; ++k) {
            // Each position of the line is asked for a graphic, and the line takes its own counted
            // reference to the element, since the stream carries only bare pointers.
            if (const void* element = paragraph->graphicAt(k)) {
                // The slot is added as null first, because storeCountedField releases whatever the
                // slot held before.
                m_graphics.push_back(nullptr);
                storeCountedField(
                    gc(), this, &m_graphics.back(), static_cast<ScriptObject*>(const_cast<void*>(element)));
            }
        }
    }
    m_rotation = block ? block->lineRotationCode() : 0;
    setTextBlock(block);
    m_beginIndex = layout.beginIndex;
    m_rawTextLength = layout.endIndex - layout.beginIndex;
    m_specifiedWidth = layout.specifiedWidth;
    m_forceFit = layout.forceFit;
    m_startPosition = layout.startPosition;
    m_endPosition = layout.endPosition;
    m_contentEndPosition = layout.contentEndPosition;
    m_unjustifiedWidth = layout.result.naturalWidth;
    m_textWidth = layout.result.finalWidth;
    m_hasTabs = layout.hasTabs;
    m_lineState = false;
    m_metrics = layout.metrics;
    if (layout.reuse)
        resetNodeForReuse();
    m_validity = kValid;
    // Has to come last: nodeBounds reads the rotation, width, metrics and glyph stream set above.
    showOnNode();
}

// Takes the node back to the state of a new one, so that nothing set on the line in its former use
// shows through. The children are only marked here; dropReusedChildren removes them later.
void TextLineObject::resetNodeForReuse()
{
    m_reusedChildrenPending = true;
    setAccessibilityProperties(kNullObjectAtom);
    SObject* shown = node();
    if (!shown)
        return;
    // A line that masks another node has no mask of its own, and clearing
    // would take that node's mask away.
    if (!shown->hasFlag(SObject::kMask))
        setMask(nullptr);
    // Its own surface goes with every reason it had for one.
    setCacheAsBitmap(false);
    setScrollRect(nullptr);
    setOpaqueBackground(kNullObjectAtom);
    // Filters are replaced by an empty array only when the node has some.
    if (RenderTarget* target = shown->ownTarget(); target && target->filters)
        setFilters(arrayClassOf(toplevel())->newArray(0));
    shown->setBlendMode(1);
    shown->setScale9Grid(SRECT {});
    shown->setColorTransform(ColorTransform {});
    // A 2D matrix takes a 3D node back to 2D; the properties are set as
    // well, as older content keeps them apart from the matrix.
    MATRIX identity;
    // The identity matrix is set before the separate scale and rotation properties, where 100
    // stands for unscaled, so both views of the transform agree.
    identity.setIdentity(corePlayer());
    shown->setMatrixAndProperties(identity);
    shown->xScale = 100;
    shown->yScale = 100;
    shown->rotation = 0;
    shown->xAxisAngle = 0;
    shown->yAxisAngle = 0;
    setVisible(true);
    shown->invalidate(SObject::kContentChanged);
}

void TextLineObject::dropReusedChildren()
{
    if (!m_reusedChildrenPending)
        return;
    // The mark is cleared before the removal, so if removing a child leads back here the second
    // call returns at once.
    m_reusedChildrenPending = false;
    removeChildren(0, INT32_MAX);
}

// The node shows the line as a text line (the kind its drawing and hit
// test know), over the line's box and ink; what it drew before goes.
void TextLineObject::showOnNode()
{
    SObject* shown = node();
    if (!shown)
        return;
    if (shown->characterType() != CharacterDefinition::kTextLine)
        shown->setCharacter(textLineCharacter());
    shown->bounds = nodeBounds();
    // Outlines made for the former text no longer fit, so they are freed and the node is marked
    // for drawing again.
    shown->freeEdges();
    shown->invalidate();
}

// --- Graphics -----------------------------------------------------------------------------

namespace {

// Gathers the graphics' places during the replay and leaves moving them until afterwards, so the
// display tree is not changed while the engine is still walking the stream.
struct GraphicPlaces {
    fontengine::LineVisitor base; // first: the engine hands it back
    struct Place {
        const void* element;
        int32_t x;
        int32_t y;
        uint32_t color;
    };
    std::vector<Place> places;

    static void graphic(
        fontengine::LineVisitor* v, uint32_t, const void* clientData, int32_t x, int32_t y, uint32_t)
    {
        const Place place { paragraphElementOf(clientData), x, y, paragraphColorOf(clientData) };
        reinterpret_cast<GraphicPlaces*>(v)->places.push_back(place);
    }
};

} // namespace

// Puts each graphic's holder into this line as a child, at the place and turn the stream recorded.
// Without a stream or graphics it does nothing.
void TextLineObject::placeGraphics()
{
    if (!m_nativeLine || m_graphics.empty())
        return;
    GraphicPlaces walk { { nullptr, GraphicPlaces::graphic, nullptr, nullptr, nullptr, nullptr }, {} };
    fontengine::replayLine(m_nativeLine, &walk.base);
    for (const GraphicPlaces::Place& place : walk.places) {
        // The stream's pointer is compared with the elements the line holds references to before
        // it is used as an object, because only those are sure to be alive.
        if (std::find(m_graphics.begin(), m_graphics.end(), place.element) == m_graphics.end())
            continue;
        auto* element = static_cast<GraphicElementObject*>(
            static_cast<ScriptObject*>(const_cast<void*>(place.element)));
        DisplayObjectObject* holder = element->graphicHolder();
        // The holder may still hang in another parent, or in this one from an earlier call, and is
        // taken out before it is added.
        if (ContainerObject* parent = holder->getParent())
            parent->removeChild(holder);
        // The box stands on the baseline: its top is its height above it,
        // and y grows downwards on the display.
        const int32_t top = place.y + engineSpacing(element->getElementHeight());
        // An element 40960 units high on a baseline at y 0 gives top 40960 and is placed at
        // -40960, 20 pixels above the baseline, before the turn about the line's origin.
        const RotatedPoint at = rotatePoint(0, 0, m_rotation, place.x, -top);
        // The top byte of the colour is the opacity: 0x80 gives 128 / 255, about 0.5.
        element->placeGraphic(at.x, at.y, m_rotation, (place.color >> 24) / 255.0);
        addChild(holder);
    }
}

// --- Mirror regions ---------------------------------------------------------------------

ScriptObject* TextLineObject::getMirrorRegions() const
{
    return m_mirrorRegions;
}

void TextLineObject::clearMirrorRegions()
{
    releaseCountedField(&m_mirrorRegions);
}

namespace {

constexpr int32_t kRegionsNullReference = 1009;

// Reads one entry of the region vector and gives null for anything that is not a region.
// getMirrorRegions hands out this same vector, so callers have to expect null.
TextLineMirrorRegionObject* regionAt(ObjectVectorObject* regions, uint32_t i)
{
    const Atom a = regions->getUintProperty(i);
    return atomIsObject(a) && !atomIsNull(a)
        ? dynamic_cast<TextLineMirrorRegionObject*>(atomPointer<ScriptObject>(a))
        : nullptr;
}

// A region's box in pixels, y down, as the walk grows it.
struct RegionBox {
    double left, top, right, bottom;
};

// One walk of the content tree over a line's range, making the regions.
class RegionWalk {
public:
    // The two functions are kept by reference, so the caller has to hold them in variables that
    // outlive the walk; a lambda passed directly would be a temporary gone by the time visit runs.
    RegionWalk(TextLineObject* line, int32_t begin, int32_t end,
        const std::function<RegionBox(int32_t atom)>& boxOf, int32_t atomCount,
        const std::function<int32_t(int32_t atom)>& atomBegin)
        : m_line(line)
        , m_begin(begin)
        , m_end(end)
        , m_boxOf(boxOf)
        , m_atomCount(atomCount)
        , m_atomBegin(atomBegin)
    {
    }

    // False: stop, nothing after this element is in the line.
    bool visit(ContentElementObject* element)
    {
        const int32_t start = element->getTextBlockBeginIndex();
        const int32_t length = element->textLength();
        // For a line covering [10, 20), an element starting at 20 ends the whole walk, while one
        // covering [4, 10) is skipped below and the walk goes on.
        if (start >= m_end)
            return false;
        // Added in 64 bits so that start plus length cannot overflow.
        if (int64_t(start) + length <= m_begin)
            return true;
        if (auto* group = dynamic_cast<GroupElementObject*>(element)) {
            // Asked once and kept, so the push here and the pop after the children always match.
            const bool mirrored = group->getEventMirror() != nullptr;
            if (mirrored)
                m_groups.push_back(group);
            bool going = true;
            for (int32_t i = 0; going && i < group->getElementCount(); ++i)
                if (ContentElementObject* child = group->getElementAt(i))
                    going = visit(child);
            if (mirrored)
                m_groups.pop_back();
            // Passes a child's stop on to the groups around this one, which ends their loops too.
            return going;
        }
        // Without a mirror of its own or on a group around it, an element makes no region.
        if (!element->getEventMirror() && m_groups.empty())
            return true;
        if (auto* graphic = dynamic_cast<GraphicElementObject*>(element)) {
            // A graphic element with nothing to show has no box to hit, so it is passed over.
            if (!graphic->getGraphic())
                return true;
            const int32_t atom = m_line->getAtomIndexAtCharIndex(start);
            if (atom < 0)
                return true;
            // A graphic's box keeps the display's twentieths of a pixel.
            const auto twentieths = [](double v) { return std::trunc(v * 20) / 20; };
            const RegionBox b = m_boxOf(atom);
            emit(element,
                { twentieths(b.left), twentieths(b.top), twentieths(b.right), twentieths(b.bottom) });
            return true;
        }
        if (dynamic_cast<TextElementObject*>(element))
            visitText(element, start, start + length);
        return true;
    }

private:
    // Neighbouring atoms of the element join into one box while each
    // touches it on a side (within a tenth of a pixel), in whichever
    // direction the line runs.
    void visitText(ContentElementObject* element, int32_t start, int32_t end)
    {
        constexpr double kTouch = 0.1;
        // The box being grown, empty between boxes. One element can end with several, because
        // atoms that follow each other in the list need not follow each other in the text.
        std::optional<RegionBox> open;
        for (int32_t i = 0; i < m_atomCount; ++i) {
            const int32_t at = m_atomBegin(i);
            const bool inside = at >= start && at < end && at >= m_begin && at < m_end;
            // An atom of another element, or outside the line's range, closes the open box, so the
            // element's atoms on both sides of it get separate regions.
            if (!inside) {
                if (open)
                    emit(element, *open);
                open.reset();
                continue;
            }
            const RegionBox b = m_boxOf(i);
            if (open) {
                RegionBox& r = *open;
                // All four sides are tested, so turned lines and both reading directions join
                // alike. Boxes 0 to 10 and 10.05 to 18 wide merge into 0 to 18; with a gap of half
                // a pixel they would stay apart.
                const bool joins = std::abs(b.right - r.left) <= kTouch
                    || std::abs(b.left - r.right) <= kTouch || std::abs(b.bottom - r.top) <= kTouch
                    || std::abs(b.top - r.bottom) <= kTouch;
                if (joins) {
                    r = { std::min(r.left, b.left), std::min(r.top, b.top), std::max(r.right, b.right),
                        std::max(r.bottom, b.bottom) };
                    continue;
                }
                emit(element, r);
            }
            open = b;
        }
        // The last box has no atom after it to close it.
        if (open)
            emit(element, *open);
    }

    // One region for each mirrored group around the element, outermost
    // first, and one for the element's own mirror.
    void emit(ContentElementObject* element, const RegionBox& box)
    {
        TvmCore* core = m_line->core();
        Atom argv[5] = { kNullObjectAtom, core->doubleToAtom(box.left), core->doubleToAtom(box.top),
            core->doubleToAtom(box.right - box.left), core->doubleToAtom(box.bottom - box.top) };
        // One Rectangle is made for the box and shared by all the regions added for it, for groups
        // and element alike.
        auto* bounds = atomPointer<ScriptObject>(platformlib::Rectangle_new(m_line->toplevel(), 4, argv));
        for (GroupElementObject* group : m_groups)
            add(group, bounds);
        if (element->getEventMirror())
            add(element, bounds);
    }

    // Makes a region and links it to the one before it for the same element, in this line if there
    // is one, else in the previous line. For an element with two boxes here, the second links to
    // the first, and the first to the element's last region in the line before.
    void add(ContentElementObject* element, ScriptObject* bounds)
    {
        auto* region = TextLineMirrorRegionObject::create(m_line, element, element->getEventMirror(), bounds);
        // The search has to run before the new region is appended, or it would find that region
        // itself.
        TextLineMirrorRegionObject* previous = lastOf(m_line, element);
        if (!previous) {
            TextLineObject* before = m_line->getPreviousLine();
            // Only a line that is still valid is linked to; behind any other the chain starts
            // anew.
            if (before && before->validity() == TextLineObject::kValid)
                previous = lastOf(before, element);
        }
        if (previous) {
            region->setPreviousRegion(previous);
            previous->setNextRegion(region);
        }
        m_line->appendMirrorRegion(region);
    }

    static TextLineMirrorRegionObject* lastOf(TextLineObject* line, ContentElementObject* element)
    {
        auto* regions = static_cast<ObjectVectorObject*>(line->getMirrorRegions());
        // Counts down from the end to find the latest region. A line without a vector gives length
        // 0 and the loop does not run.
        for (uint32_t i = regions ? regions->getLength() : 0; i-- > 0;)
            if (TextLineMirrorRegionObject* r = regionAt(regions, i); r && r->element() == element)
                return r;
        return nullptr;
    }

    TextLineObject* m_line;
    int32_t m_begin;
    int32_t m_end;
    const std::function<RegionBox(int32_t)>& m_boxOf;
    int32_t m_atomCount;
    const std::function<int32_t(int32_t)>& m_atomBegin;
    std::vector<GroupElementObject*> m_groups;
};

} // namespace

void TextLineObject::appendMirrorRegion(TextLineMirrorRegionObject* region)
{
    // The vector is made with the first region, so a line that has none answers null and not an
    // empty vector.
    if (!m_mirrorRegions) {
        auto* vectorClass = static_cast<VectorClass*>(toplevel()->builtinClass(builtinlib::classes::Vector));
        auto* made = static_cast<ObjectVectorObject*>(
            vectorClass->newTypedVector(platformlib::TextLineMirrorRegion_class(toplevel()), 0));
        storeCountedField(gc(), this, &m_mirrorRegions, made);
    }
    Atom a = region->toAtom();
    m_mirrorRegions->push(&a, 1);
}

// Makes the regions anew for the block characters from begin up to but not including end. It needs
// the atoms from fillFromLayout and a block with content; without content the line is left with no
// regions.
void TextLineObject::buildMirrorRegions(int32_t begin, int32_t end)
{
    clearMirrorRegions();
    ContentElementObject* content = m_textBlock ? m_textBlock->getContent() : nullptr;
    if (!content)
        return;
    // These stay named variables because the walk refers to them. They turn the atoms' 1/2048
    // units into the pixels that regions are kept in.
    const std::function<RegionBox(int32_t)> boxOf = [this](int32_t i) {
        const AtomBox b = atomBox(m_atoms[size_t(i)]);
        return RegionBox { b.x0 / 2048.0, b.y0 / 2048.0, b.x1 / 2048.0, b.y1 / 2048.0 };
    };
    const std::function<int32_t(int32_t)> atomBegin = [this](int32_t i) { return m_atoms[size_t(i)].begin; };
    RegionWalk walk(this, begin, end, boxOf, int32_t(m_atoms.size()), atomBegin);
    walk.visit(content);
}

// Finds the first region that delivers to the given mirror, or null if none does. A line with no
// regions, or a null entry met before the match, raises a TypeError instead.
TextLineMirrorRegionObject* TextLineObject::mirrorRegionFor(EventDispatcherObject* mirror)
{
    if (!m_mirrorRegions)
        toplevel()->throwTypeError(kRegionsNullReference);
    for (uint32_t i = 0; i < m_mirrorRegions->getLength(); ++i) {
        TextLineMirrorRegionObject* region = regionAt(m_mirrorRegions, i);
        if (!region)
            toplevel()->throwTypeError(kRegionsNullReference);
        if (region->getMirror() == mirror)
            return region;
    }
    return nullptr;
}

// --- Event mirroring ------------------------------------------------------------------------

namespace {

bool named(String* type, const char* name)
{
    return type && type->equalsLatin1(name);
}

// Raises a flag for the scope of one walk of the mirrors.
class FlagScope {
public:
    explicit FlagScope(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    // Lowers the flag on every way out, exceptions included. It sets false and not the earlier
    // value, so a scope must not be opened while the same flag is already up; both users test it
    // first.
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

// A line also answers for its mirrors, so that an event only a mirror listens for is still sent to
// the line.
bool TextLineObject::hasListeners(String* type, bool checkSecurity)
{
    if (m_mirrorRegions && m_mirrorRegions->getLength() > 0 && !m_askingMirrors) {
        // These two are claimed whatever the mirrors listen for, because mirrorEvent derives the
        // mirrors' mouseOver and mouseOut from them.
        if (named(type, "mouseMove") || named(type, "rollOut"))
            return true;
        // A mirror may lead back to this line when asked. The flag makes that inner call skip the
        // mirrors and answer for the line alone, which ends the recursion.
        FlagScope asking(m_askingMirrors);
        for (uint32_t i = 0; i < m_mirrorRegions->getLength(); ++i)
            if (TextLineMirrorRegionObject* region = regionAt(m_mirrorRegions, i);
                region && region->getMirror() && region->getMirror()->hasListeners(type, false))
                return true;
    }
    return ContainerObject::hasListeners(type, checkSecurity);
}

// The line's own listeners run first and can keep the event from the mirrors by stopping it. After
// that the event is mirrored only if the line is its current target outside the capturing phase,
// and only while the line is valid and has regions.
void TextLineObject::invokeListeners(EventObject* event, bool isStage)
{
    ContainerObject::invokeListeners(event, isStage);
    if (m_feedingMirrors || event->isStopped() || event->currentTarget() != eventTarget()
        || event->getEventPhase() == EventObject::kCapturing)
        return;
    if (m_validity != kValid || !m_mirrorRegions || m_mirrorRegions->getLength() == 0)
        return;
    // While the flag is up, events that a mirror's listeners send back to this line reach its own
    // listeners but are not mirrored again.
    FlagScope feeding(m_feedingMirrors);
    mirrorEvent(event);
}

void TextLineObject::mirrorEvent(EventObject* event)
{
    // The regions as they stand now: a listener may rebuild the line.
    ObjectVectorObject* regions = m_mirrorRegions;
    std::vector<TextLineMirrorRegionObject*> all;
    for (uint32_t i = 0; i < regions->getLength(); ++i)
        if (TextLineMirrorRegionObject* region = regionAt(regions, i))
            all.push_back(region);
    // Holds the regions alive while listeners run, since a rebuilt line lets go of the vector they
    // came from.
    AtomList keep(gc(), uint32_t(all.size()));
    for (TextLineMirrorRegionObject* region : all)
        keep.add(region->toAtom());

    CorePlayer* player = corePlayer();
    // Delivered as the mirror's own listeners hear it, with the mirror as
    // the current target while they run.
    const auto deliver = [&](TextLineMirrorRegionObject* region, EventObject* e) {
        EventDispatcherObject* mirror = region->getMirror();
        if (!mirror || e->immediatePropagationStopped() || !mirror->hasListeners(e->getType(), false))
            return;
        SObject* node = mirror->displayNode();
        DisplayList* list = node && player ? player->displayListManager().listShowing(node) : nullptr;
        // The current target is put back after the mirror has been served, so the rest of the
        // dispatch sees the event as it was.
        ScriptObject* current = e->currentTarget();
        e->setCurrentTarget(mirror->eventTarget());
        // The second argument tells the mirror whether its node is the top of the display list
        // that shows it.
        mirror->invokeListeners(e, list && list->top() == node);
        e->setCurrentTarget(current);
    };

    auto* mouse = dynamic_cast<MouseEventObject*>(event);
    // Events without a position go to every region's mirror; there is no box to test.
    if (!mouse) {
        for (TextLineMirrorRegionObject* region : all)
            deliver(region, event);
        return;
    }
    // The point in the line's pixels.
    double x = mouse->getLocalX();
    double y = mouse->getLocalY();
    ScriptObject* target = event->target();
    // When the event began at another object, such as a graphic inside the line, its local point
    // is in that object's space and goes through the stage into the line's. This passes through
    // whole twips, so the point is kept to a twentieth of a pixel.
    if (target != eventTarget()) {
        EventDispatcherObject* from = EventDispatcherObject::of(target);
        SObject* fromNode = from ? from->displayNode() : nullptr;
        if (player && fromNode && node()) {
            SPOINT p { stageTwips(x), stageTwips(y) };
            player->coordinates().localToGlobal(fromNode, p, false);
            player->coordinates().globalToLocal(node(), p, false);
            x = p.x / 20.0;
            y = p.y / 20.0;
        }
    }
    String* type = event->getType();
    // Makes a mouse event of the given name for one region at the same point, with the present key
    // and button state. The line is its target; deliver then puts the mirror in as current target.
    const auto synthetic = [&](const char* name, TextLineMirrorRegionObject* region) {
        TvmCore* c = core();
        const bool buttonDown = player && player->mouse().anyButtonDown();
        const auto key
            = [&](int32_t code) { return player && player->isKeyDown(code) ? kTrueAtom : kFalseAtom; };
        Atom argv[12] = { kNullObjectAtom, c->internStringLatin1(name)->toAtom(), kFalseAtom, kFalseAtom,
            c->doubleToAtom(x), c->doubleToAtom(y), toAtom(), key(17), key(18), key(16),
            buttonDown ? kTrueAtom : kFalseAtom, intToAtom(0) };
        auto* made
            = atomPointer<EventObject>(platformlib::MouseEvent_new<ClassClosure>(toplevel(), 11, argv));
        // Keeps the new event alive while listeners run.
        AtomList hold(gc(), 1);
        hold.add(made->toAtom());
        made->setTarget(eventTarget());
        made->setEventPhase(EventObject::kAtTarget);
        made->setCurrentTarget(eventTarget());
        deliver(region, made);
    };

    // These are not passed on, because they concern the line as a whole; mirrors get their own
    // mouseOver and mouseOut when the pointer crosses a region's edge.
    if (named(type, "mouseOver") || named(type, "mouseOut") || named(type, "rollOver"))
        return;
    if (named(type, "rollOut")) {
        // Leaving a child of the line does not mean leaving the line, so only the line's own
        // rollOut clears the regions.
        if (target != eventTarget())
            return;
        for (TextLineMirrorRegionObject* region : all)
            if (region->mouseOver()) {
                // The mark is changed before the event goes out, so a listener already finds the
                // new state.
                region->setMouseOver(false);
                synthetic("mouseOut", region);
            }
        return;
    }
    // The hit regions are settled before anything is delivered, so all of them are judged by the
    // same point.
    std::vector<TextLineMirrorRegionObject*> hit;
    for (TextLineMirrorRegionObject* region : all)
        if (region->holds(x, y))
            hit.push_back(region);
    for (TextLineMirrorRegionObject* region : hit) {
        deliver(region, event);
        if (event->immediatePropagationStopped())
            break;
    }
    // Only movement changes which regions the pointer is over; a click or wheel event ends here.
    if (!named(type, "mouseMove"))
        return;
    // Compares each region's mark with the new hits and sends the difference. Moving from one
    // region to its neighbour gives the first a mouseOut and the second a mouseOver, in the order
    // of the list. These are new events, so a stopped mouseMove does not hold them back.
    for (TextLineMirrorRegionObject* region : all) {
        const bool isHit = std::find(hit.begin(), hit.end(), region) != hit.end();
        if (isHit && !region->mouseOver()) {
            region->setMouseOver(true);
            synthetic("mouseOver", region);
        } else if (!isHit && region->mouseOver()) {
            region->setMouseOver(false);
            synthetic("mouseOut", region);
        }
    }
}

// --- Glyphs -----------------------------------------------------------------------------

namespace {

// The glyph walk keeps the frame of each nested run: its origin and
// rotation, restored when the run ends.
struct GlyphWalk {
    fontengine::LineVisitor base; // first: the engine hands it back
    const std::function<void(const TextLineObject::PlacedGlyph&)>* visit;
    struct Frame {
        int32_t x;
        int32_t y;
        int32_t rotation;
    };
    std::vector<Frame> frames;

    static GlyphWalk* of(fontengine::LineVisitor* v) { return reinterpret_cast<GlyphWalk*>(v); }
    static void glyph(fontengine::LineVisitor* v, void* font, uint32_t glyphIndex, int32_t fontSize,
        const void* clientData, int32_t x, int32_t y, uint32_t rotation)
    {
        // There is always a frame: forEachGlyph starts with the line's own, and runEnd never
        // removes the last one.
        const Frame& f = of(v)->frames.back();
        const RotatedPoint at = rotatePoint(f.x, f.y, f.rotation, x, y);
        (*of(v)->visit)({ static_cast<fontengine::FontInstance*>(font), glyphIndex, fontSize,
            paragraphColorOf(clientData), at.x, at.y, (f.rotation + int32_t(rotation)) & 3,
            paragraphAdvancedOf(clientData) });
    }
    static int64_t runBegin(
        fontengine::LineVisitor* v, int64_t, int32_t x, int32_t y, uint32_t rotation, int32_t, int32_t)
    {
        // Copied and not referred to, because the push below may move the vector's storage.
        const Frame f = of(v)->frames.back();
        const RotatedPoint at = rotatePoint(f.x, f.y, f.rotation, x, y);
        // Quarter turns add up and wrap at four: a run turned by 2 inside a frame turned by 3
        // gives 5, which is 1.
        of(v)->frames.push_back({ at.x, at.y, (f.rotation + int32_t(rotation)) & 3 });
        // The value would come back to runEnd, which ignores it and works from the stack of
        // frames.
        return 0;
    }
    static void runEnd(fontengine::LineVisitor* v, int64_t)
    {
        if (of(v)->frames.size() > 1)
            of(v)->frames.pop_back();
    }
};

} // namespace

// Replays the recorded line and hands over each glyph with its place and turn already resolved
// against all the runs around it. Places are in 1/2048 pixel with y upwards. A line without a
// stream yields no glyphs.
void TextLineObject::forEachGlyph(const std::function<void(const PlacedGlyph&)>& visit) const
{
    if (!m_nativeLine)
        return;
    // The outermost frame is the line's origin with the line's rotation, so a turned line comes
    // out turned without a further step.
    GlyphWalk walk { { GlyphWalk::glyph, nullptr, GlyphWalk::runBegin, GlyphWalk::runEnd, nullptr, nullptr },
        &visit, { { 0, 0, m_rotation & 3 } } };
    fontengine::replayLine(m_nativeLine, &walk.base);
}

fontengine::FontAllocator* TextLineObject::fontAllocator() const
{
    return m_nativeLineContext ? m_nativeLineContext->allocator() : nullptr;
}

namespace {

int32_t clampTwips(int64_t v)
{
    // Half the 32-bit range on each side, so that the width or height of a box between two clamped
    // edges still fits 32 bits.
    return int32_t(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
}

// 1/2048 pixel to twips, rounded outwards.
int32_t twipsFloor(int64_t v)
{
    // 100 units are about 0.98 twips, which gives 0 here and 1 from twipsCeil; -100 units give -1
    // and 0.
    return clampTwips(int64_t(std::floor(double(v) * 20 / 2048)));
}
int32_t twipsCeil(int64_t v)
{
    return clampTwips(int64_t(std::ceil(double(v) * 20 / 2048)));
}

void widen(SRECT& r, int32_t x, int32_t y)
{
    // An empty box has no edges to compare with, so the first point becomes the whole box.
    if (r.isEmpty()) {
        r.xmin = r.xmax = x;
        r.ymin = r.ymax = y;
        return;
    }
    r.xmin = std::min(r.xmin, x);
    r.xmax = std::max(r.xmax, x);
    r.ymin = std::min(r.ymin, y);
    r.ymax = std::max(r.ymax, y);
}

} // namespace

// The line's box runs from its ascent to its descent along its width,
// turned with the line; each glyph's font box, placed and turned as the
// glyph is, widens it, so that what the glyphs draw lies inside. One
// pixel of margin keeps the anti-aliased edges in.
SRECT TextLineObject::nodeBounds() const
{
    SRECT box;
    box.setEmpty();
    const auto add = [&box](int64_t x, int64_t y) {
        // Engine y grows upwards, the display's downwards.
        widen(box, twipsFloor(x), twipsFloor(-y));
        widen(box, twipsCeil(x), twipsCeil(-y));
    };
    const int32_t corners[2][2] = { { 0, m_metrics.ascent }, { m_textWidth, m_metrics.descent } };
    // Pairing each x with each y gives the four corners of the unturned box from the two rows
    // above.
    for (const auto& c : corners)
        for (const auto& d : corners) {
            const RotatedPoint p = rotatePoint(0, 0, m_rotation & 3, c[0], d[1]);
            add(p.x, p.y);
        }
    forEachGlyph([&](const PlacedGlyph& g) {
        fontengine::FontStatus status = 0;
        int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        fontengine::fontGetBoundingBox(&status, g.font, &xMin, &yMin, &xMax, &yMax);
        const int32_t em = fontengine::fontGetUnitsPerEm(&status, g.font);
        // A font that reports no box or no em size adds nothing; the box from the line's metrics
        // still stands.
        if (fontengine::fontFailed(&status) || em <= 0)
            return;
        const auto scaled = [&](int32_t v) {
            // Font units to 1/2048 pixel: with an em of 1000 and a size of 24576, or 12 pixels, a
            // value of 900 gives 22118. The clamp leaves headroom for adding the glyph's own
            // place.
            return int32_t(std::clamp<int64_t>(int64_t(v) * g.size / em, INT32_MIN / 4, INT32_MAX / 4));
        };
        for (const int32_t x : { scaled(xMin), scaled(xMax) })
            for (const int32_t y : { scaled(yMin), scaled(yMax) }) {
                const RotatedPoint p = rotatePoint(g.x, g.y, g.rotation, x, y);
                add(p.x, p.y);
            }
    });
    // An empty box is returned as it is, as the margin below would turn it into a real one.
    if (box.isEmpty())
        return box;
    box.xmin = clampTwips(int64_t(box.xmin) - 20);
    box.ymin = clampTwips(int64_t(box.ymin) - 20);
    box.xmax = clampTwips(int64_t(box.xmax) + 20);
    box.ymax = clampTwips(int64_t(box.ymax) + 20);
    return box;
}

// --- Dump -------------------------------------------------------------------------------

namespace {

constexpr size_t kMaxFontName = 99;

// What the dump says of a glyph's font: a device font's face and style, an
// embedded font's definition name and style flags.
TextDumpWriter::FontAttributes describeFont(void* font, const std::vector<const void*>* owners)
{
    TextDumpWriter::FontAttributes out;
    auto* instance = static_cast<fontengine::FontInstance*>(font);
    if (!instance)
        return out;
    if (fontengine::fontIsPlatformFont(instance)) {
        out.embedded = false;
        const auto* accessor = reinterpret_cast<const fontengine::PlatformFontAccessor*>(instance->accessor);
        if (accessor && accessor->name)
            out.name.assign(accessor->name, std::min<size_t>(accessor->nameLength, kMaxFontName));
        out.bold = instance->syntheticBold != 0;
        out.italic = instance->syntheticItalic != 0;
        return out;
    }
    // Only a font whose owner the block listed is a definition's.
    const void* owner = fontengine::fontGetClientData(instance);
    // The font's client data is an untyped pointer, so it is looked up in the block's list before
    // it is read as a definition. If it is not there, the attributes stay at their defaults.
    if (!owner || !owners || std::find(owners->begin(), owners->end(), owner) == owners->end())
        return out;
    const auto* definition = static_cast<const CharacterDefinition*>(owner);
    const FontCharacterData* data = definition->font.get();
    // Stays as the name when the definition has no name record or an empty one.
    out.name = "Builtin-Notdef";
    if (data && data->nameRecord && data->nameRecord[0]) {
        // The record is a length byte followed by that many characters, and the name also ends at
        // the first zero among them: a length of 4 before A, b, c and a zero gives "Abc".
        std::string name(reinterpret_cast<const char*>(data->nameRecord + 1), data->nameRecord[0]);
        name.erase(std::find(name.begin(), name.end(), '\0'), name.end());
        out.name = name;
    }
    out.bold = data && (data->flags & FontCharacterData::kBold);
    out.italic = data && (data->flags & FontCharacterData::kItalic);
    return out;
}

} // namespace

void TextLineObject::writeDump(TextDumpWriter& writer)
{
    // The writer is given the descent as a distance below the baseline, so the engine's sign is
    // turned.
    writer.writeLine(m_nativeLine, m_metrics.ascent, -m_metrics.descent, m_rotation);
}

String* TextLineObject::dump()
{
    // Only a valid line is dumped; otherwise the result is null.
    if (m_validity != kValid)
        return nullptr;
    TextDumpWriter writer(dumpCallbacks());
    writer.element("<?xml version='1.0' encoding='UTF-8'?>\n");
    writeDump(writer);
    return core()->newStringUTF8(
        reinterpret_cast<const uint8_t*>(writer.text().data()), int32_t(writer.text().size()));
}

// The callbacks keep this line and a pointer to its block's font owners without holding either, so
// they must be used while both live, as dump does.
TextDumpWriter::Callbacks TextLineObject::dumpCallbacks()
{
    TextDumpWriter::Callbacks callbacks;
    const std::vector<const void*>* owners = m_textBlock ? &m_textBlock->fontOwners() : nullptr;
    callbacks.describeFont = [owners](void* font) { return describeFont(font, owners); };
    // The index among this line's children of the holder the element's
    // graphic hangs under; -1 when it hangs nowhere here.
    callbacks.graphicChild = [this](const void* element) -> int32_t {
        // Compared as a bare pointer first; only an element this line holds is then read as a
        // graphic.
        if (std::find(m_graphics.begin(), m_graphics.end(), element) == m_graphics.end())
            return -1;
        auto* graphic
            = static_cast<GraphicElementObject*>(static_cast<ScriptObject*>(const_cast<void*>(element)));
        DisplayObjectObject* shown = graphic->getGraphic();
        ContainerObject* parent = shown ? shown->getParent() : nullptr;
        // The graphic hangs in a holder and the holder in the line, so the parent's parent is what
        // has to be this line. It fails for a graphic that script has moved elsewhere.
        if (!parent || parent->getParent() != this)
            return -1;
        return getChildIndex(parent);
    };
    return callbacks;
}

} // namespace tvmplus
