// player/display/natives/DisplayObjectObject.cpp
#include "player/display/natives/DisplayObjectObject.h"

#include <cmath>
#include <string>

#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Point.h"
#include "legacy/objects/ScriptAtom.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/RectangleConversion.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/display/natives/ContainerObject.h"
#include "player/display/natives/StageObject.h"
#include "player/input/View.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ContentSniffing.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Raised by setName for a node that script did not create.
constexpr int32_t kTimelineNameLocked = 2078;
constexpr int32_t kMetaDataNotAnObject = 2004;
constexpr uint32_t kSecurityErrorClass = 22; // builtin SecurityError
constexpr int32_t kSandboxViolation = 2047;

// Null becomes the empty string, so an error message can be built for content without a URL.
String* urlText(TvmCore* core, const char* value)
{
    return core->newStringUTF8OrEmpty(value ? value : "");
}

// Pixels to twips: NaN is 0, the product truncates toward zero and
// saturates at the int32 limits.
int32_t toTwips(double pixels)
{
    // For example, 10.37 pixels become 207 twips, which read back as 10.35.
    return truncateSaturated(pixels * 20);
}

// A Rectangle in pixels of x, y, width and height in twips.
ScriptObject* pixelRectangle(PlayerToplevel* toplevel, double x, double y, double width, double height)
{
    // The target call takes edges and not a size, so right and bottom are formed here, before the
    // division to pixels.
    const BoundsRecord r { x / 20, y / 20, (x + width) / 20, (y + height) / 20 };
    return atomPointer<ScriptObject>(toplevel->newRectangleFromBounds(r));
}

} // namespace

// Gives the new object its node by the first case that applies: a node already waiting, a class
// that gets its node elsewhere, a sprite's symbol, or a bare detached node. Without a player core
// the object stays without a node, which is why the methods below test m_node.
DisplayObjectObject::DisplayObjectObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
    PlayerTvmCore* core = playerCore();
    if (!core)
        return;
    // The content whose code makes the object owns it.
    setSecurityContext(callerSecurityContext());
    // A timeline-placed symbol: the node waits in the core for this object.
    if (SObject* pending = core->nodeBeingConstructed()) {
        // Cleared before attaching, so that a display object constructed after this one does not
        // take the same waiting node.
        core->clearNodeBeingConstructed();
        attachSObject(pending);
        return;
    }
    // The Stage's node is the top of its display list, bound by the stage;
    // a Bitmap's node is made for its bitmap, a Shape's for its movie's
    // placeholder shape, a Video's for its video character; a button made
    // by script takes its node when its states are built
    // (SimpleButtonObject::constructButton).
    for (const int32_t ownNode : { platformlib::classes::Stage, platformlib::classes::Bitmap,
             platformlib::classes::Shape, platformlib::classes::SimpleButton, platformlib::classes::Video })
        if (playerToplevel()->platformClass(ownNode)->isInstance(toAtom()))
            return;
    // A sprite made by script shows the symbol its class is bound to (art
    // by class: `new hudMC()`), else its movie's placeholder sprite, with a
    // timeline of its own (stopped unless it is a MovieClip). The Sprite
    // constructor then makes and names the symbol's children.
    if (playerToplevel()->platformClass(platformlib::classes::Sprite)->isInstance(toAtom())) {
        // The symbol may be null when the class is bound to none, and the call below then uses the
        // placeholder. If that gives no node either, control falls through to the detached node.
        CharacterDefinition* symbol
            = playerToplevel()->findCharacterForClass(traits(), CharacterDefinition::kSprite);
        if (SObject* placed = core->createDisplayObjectFor(this, symbol, nullptr, playerToplevel())) {
            attachSObject(placed);
            return;
        }
    }
    // Any other object made by script: a node of its own, detached until
    // added.
    attachDetachedNode();
}

void installStageLayoutHook()
{
    // The hook receives any node, so it passes over a null child, a node without a script object
    // and an object that is not a display object. Objects without the layout flag are not told.
    DisplayList::setStageLayoutHook([](SObject* child) {
        auto* object = dynamic_cast<DisplayObjectObject*>(child ? child->scriptObject() : nullptr);
        if (object && (object->displayObjectFlags() & DisplayObjectObject::kStageLayoutFlag))
            object->stageLayoutChanged();
    });
}

void DisplayObjectObject::attachDetachedNode()
{
    // The core is used untested, so this may run only when there is one; the constructor has
    // returned by then if there is none.
    PlayerTvmCore* core = playerCore();
    SObject* node = SObject::create(core->gc(), nullptr);
    // The first flag is what later allows setName to rename the node. The second makes the object
    // start out visible.
    node->addFlags(SObject::kScriptCreated | SObject::kVisible);
    node->depth = SObject::kScriptDepth;
    node->matrix.setIdentity(core->player());
    attachSObject(node);
}

DisplayObjectObject::~DisplayObjectObject()
{
    // The node is garbage-collected memory, so it is let go here and not deleted.
    m_node = nullptr;
}

bool DisplayObjectObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    // Each collected pointer that is stored through writeBarrier in this class has its trace line
    // here. A new one needs both, or the collector could free what it points to while it is in
    // use.
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_node);
    gc->traceObjectPointer(m_securityContext);
    gc->traceObjectPointer(m_metaData);
    gc->traceObjectPointer(m_accessibilityProperties);
    return false;
}

void DisplayObjectObject::setSecurityContext(SecurityContext* context)
{
    // The barrier tells an incremental collector about the new reference; a plain assignment could
    // leave an object that has already been marked pointing to one that is then freed.
    gc()->writeBarrier(this, &m_securityContext, context);
}

SecurityContext* DisplayObjectObject::callerSecurityContext() const
{
    // Null when no script code is running, as when the player makes the object itself.
    auto* context = static_cast<PlayerCodeContext*>(core()->currentCodeContext());
    return context ? context->securityContext() : nullptr;
}

bool DisplayObjectObject::accessibleTo(const SecurityContext* caller) const
{
    // Equal contexts pass, and that includes two null ones. If just one side is null, access is
    // refused. Otherwise the caller's context is asked about the owner's, and not the other way
    // round.
    return caller == m_securityContext
        || (caller && m_securityContext && caller->canAccess(m_securityContext));
}

uint64_t DisplayObjectObject::memorySize() const
{
    // Counts a flat share for the node and leaves out what hangs below it.
    return EventDispatcherObject::memorySize() + (m_node ? sizeof(SObject) : 0);
}

DisplayList* DisplayObjectObject::displayListOf()
{
    return m_node ? m_node->displayList() : nullptr;
}

// Binds node and object to each other. A node that belongs to another object is left alone, while
// attaching the same pair again does no harm. Metadata from the placement is taken over only if
// the object has none yet.
void DisplayObjectObject::attachSObject(SObject* node)
{
    if (!node || (node->scriptObject() && node->scriptObject() != this))
        return;
    gc()->writeBarrier(this, &m_node, node);
    node->setScriptObject(this);
    // What the placement carried for the object.
    if (node->metadata() && !m_metaData)
        gc()->writeBarrier(this, &m_metaData, node->metadata());
}

DisplayObjectObject* DisplayObjectObject::of(ScriptObject* object)
{
    // Null, and an object of any other class, give null.
    return dynamic_cast<DisplayObjectObject*>(object);
}

PlayerToplevel* DisplayObjectObject::playerToplevel() const
{
    // The unchecked cast relies on display objects living under a PlayerToplevel and no other
    // kind.
    return static_cast<PlayerToplevel*>(toplevel());
}

CorePlayer* DisplayObjectObject::corePlayer() const
{
    PlayerTvmCore* core = playerCore();
    return core ? core->player() : nullptr;
}

// --- Transform properties --------------------------------------------------------

// A text field's position is its box's top-left corner, which may lie off
// its origin: the offset of that corner under the node's matrix, or none.
SPOINT DisplayObjectObject::boxCornerOffset() const
{
    // The node is used untested, so callers must have checked it.
    SPOINT offset { 0, 0 };
    if (m_node->characterType() != CharacterDefinition::kEditText)
        return offset;
    // The linear part alone is applied, without the translation: a left edge at -40 twips under a
    // scale of 2 gives an offset of -80. An empty box gives no offset.
    const SRECT box = m_node->getLocalBounds(0);
    if (!box.isEmpty())
        m_node->matrix.deltaTransformPoint(SPOINT { box.xmin, box.ymin }, &offset);
    return offset;
}

double DisplayObjectObject::getX()
{
    // A 3D node keeps its position in the record, so the 2D matrix is not consulted.
    if (SurfaceTransform3D* record = record3D())
        return record->translation(0);
    // A tx of 100 with a corner offset of -40 reads as 3 pixels. The sum is formed in double, so
    // it cannot overflow an int32.
    return m_node ? (double(m_node->matrix.tx) + boxCornerOffset().x) / 20.0 : 0;
}

double DisplayObjectObject::getY()
{
    if (SurfaceTransform3D* record = record3D())
        return record->translation(1);
    return m_node ? (double(m_node->matrix.ty) + boxCornerOffset().y) / 20.0 : 0;
}

void DisplayObjectObject::setTranslation(bool yAxis, double value)
{
    if (!m_node)
        return;
    if (record3D())
        return setTranslation3D(yAxis ? 1 : 0, value);
    // The reverse of the getters: setting 3 with a corner offset of -40 stores 60 + 40 = 100
    // twips. The difference is taken in 64 bits and then saturated, because a large value minus a
    // negative offset would overflow.
    const SPOINT corner = boxCornerOffset();
    const int32_t twips = saturateInt32(int64_t(toTwips(value)) - (yAxis ? corner.y : corner.x));
    int32_t& slot = yAxis ? m_node->matrix.ty : m_node->matrix.tx;
    // An equal position causes no redraw, but the flag and the focus check below still apply.
    if (slot != twips) {
        slot = twips;
        m_node->invalidate(SObject::kPositionChanged);
    }
    m_node->addFlags(SObject::kScriptTransform);
    // A focused node inside takes its focus rectangle along.
    if (DisplayList* list = displayListOf()) {
        // Moving an ancestor of the focused node moves the node on screen as well, so its
        // rectangle has to be drawn anew.
        SObject* focused = list->focusNode();
        if (focused && m_node->contains(focused))
            View::redrawFocusRect(*list);
    }
}

void DisplayObjectObject::setX(double value)
{
    setTranslation(false, value);
}

void DisplayObjectObject::setY(double value)
{
    setTranslation(true, value);
}

// Both value and current must be in the node's stored unit, percent for scales and degrees for
// rotation, or the comparison means nothing. NaN differs from everything, itself included, so it
// is always passed on.
void DisplayObjectObject::setTransformValue(int kind, double value, double current)
{
    if (!m_node)
        return;
    if (value != current) {
        m_node->setTransformProperty(corePlayer(), kind, value);
        m_node->invalidate(SObject::kContentChanged);
    }
    m_node->addFlags(SObject::kScriptTransform);
}

double DisplayObjectObject::getScaleX()
{
    if (record3D())
        return component3D(SurfaceTransform3D::kScaleX, 1);
    // The node stores percent, so 50 reads as 0.5. Without a node the scale is 0, not 1.
    return m_node ? m_node->xScale / 100 : 0;
}

void DisplayObjectObject::setScaleX(double value)
{
    if (record3D())
        return setComponent3D(SurfaceTransform3D::kScaleX, value);
    // Script's 0.5 is stored as 50, and the current value is passed in that same unit.
    if (m_node)
        setTransformValue(SObject::kXScaleProperty, value * 100, m_node->xScale);
}

double DisplayObjectObject::getScaleY()
{
    if (record3D())
        return component3D(SurfaceTransform3D::kScaleY, 1);
    return m_node ? m_node->yScale / 100 : 0;
}

void DisplayObjectObject::setScaleY(double value)
{
    if (record3D())
        return setComponent3D(SurfaceTransform3D::kScaleY, value);
    if (m_node)
        setTransformValue(SObject::kYScaleProperty, value * 100, m_node->yScale);
}

double DisplayObjectObject::getRotation()
{
    if (!m_node)
        return 0;
    if (record3D())
        return component3D(SurfaceTransform3D::kRotationZ, 0);
    // The stored angle may be any number of turns, and the result is kept within -180 to 180. 270
    // reads as -90, -270 as 90, and 540 as 180. Both 180 and -180 are returned as they are.
    double r = std::fmod(m_node->rotation, 360.0);
    if (r > 180)
        r -= 360;
    else if (r < -180)
        r += 360;
    return r;
}

void DisplayObjectObject::setRotation(double value)
{
    if (record3D())
        return setComponent3D(SurfaceTransform3D::kRotationZ, value);
    if (m_node)
        setTransformValue(SObject::kRotationProperty, value, m_node->rotation);
}

double DisplayObjectObject::getAlpha()
{
    // The multiplier counts in steps of 1/256, so a value may read back slightly lower: 0.3 is
    // stored as 76 and reads as 0.296875.
    return m_node ? m_node->colorTransform().alphaMultiplier / 256.0 : 0;
}

void DisplayObjectObject::setAlpha(double value)
{
    if (!m_node)
        return;
    // Percent, then 8.8 fixed point, truncated and kept in 16 bits.
    const double scaled = (value * 100) * 2.56;
    // Values above 1 are not clamped, and large ones wrap in the 16 bits: 200 scales to 51200, is
    // kept as -14336 and reads back as -56. NaN becomes 0.
    const int16_t multiplier = std::isnan(scaled) ? 0 : int16_t(uint32_t(truncateSaturated(scaled)));
    if (multiplier != m_node->colorTransform().alphaMultiplier) {
        // The transform is changed in a copy, and updateFlags must run before the copy is stored,
        // as its flags depend on the multiplier just written.
        ColorTransform transform = m_node->colorTransform();
        transform.alphaMultiplier = multiplier;
        transform.updateFlags();
        m_node->setColorTransform(transform);
        m_node->invalidate(SObject::kContentChanged);
    }
    m_node->addFlags(SObject::kScriptTransform);
}

double DisplayObjectObject::getWidth()
{
    if (!m_node)
        return 0;
    // Measured through the node's own matrix, so a scaled or rotated object reports the upright
    // box it fills in its parent, strokes included.
    const SRECT r = m_node->getTreeBounds(m_node->matrix, true);
    // The subtraction is done in double, since the distance between two extreme int32 edges does
    // not fit an int32.
    return r.isEmpty() ? 0 : (double(r.xmax) - r.xmin) / 20;
}

double DisplayObjectObject::getHeight()
{
    if (!m_node)
        return 0;
    const SRECT r = m_node->getTreeBounds(m_node->matrix, true);
    return r.isEmpty() ? 0 : (double(r.ymax) - r.ymin) / 20;
}

void DisplayObjectObject::setWidth(double value)
{
    if (!m_node || !(value >= 0))
        return; // negative sizes (and NaN) are ignored
    // A 3D node takes its size as a scale, except a text field, which goes through the node's
    // width property even in 3D.
    if (record3D() && m_node->characterType() != CharacterDefinition::kEditText)
        return setSize3D(false, value);
    m_node->setTransformProperty(corePlayer(), SObject::kWidthProperty, value);
    m_node->addFlags(SObject::kScriptTransform);
}

void DisplayObjectObject::setHeight(double value)
{
    if (!m_node || !(value >= 0))
        return;
    if (record3D() && m_node->characterType() != CharacterDefinition::kEditText)
        return setSize3D(true, value);
    // The value is handed over in pixels, unlike the scale properties, which are multiplied by 100
    // first.
    m_node->setTransformProperty(corePlayer(), SObject::kHeightProperty, value);
    m_node->addFlags(SObject::kScriptTransform);
}

bool DisplayObjectObject::getVisible()
{
    return m_node && m_node->hasFlag(SObject::kVisible);
}

void DisplayObjectObject::setVisible(bool value)
{
    // Without a change there is no redraw, and hiding an object that is already hidden does not
    // touch the focus.
    if (!m_node || m_node->hasFlag(SObject::kVisible) == value)
        return;
    m_node->setFlag(SObject::kVisible, value);
    m_node->addFlags(SObject::kRefreshArea);
    // A hidden subtree keeps neither the keyboard focus nor its rectangle.
    if (DisplayList* list = value ? nullptr : displayListOf())
        if (SObject* focused = list->focusNode(); focused && m_node->contains(focused)) {
            // The rectangle's area is cleared while the focused node is still known, before the
            // focus is taken away.
            list->clearFocusRectArea(focused);
            list->setFocus(nullptr, true);
        }
    // Tested again after the focus calls, so that only a node that is still there and not released
    // is invalidated.
    if (m_node && !m_node->isReleased())
        m_node->invalidate(SObject::kContentChanged);
}

// --- Names and parents ---------------------------------------------------------------

String* DisplayObjectObject::getName()
{
    // A node without a text name reads as null, not as an empty string.
    if (!m_node || !m_node->hasTextName())
        return nullptr;
    const std::string_view text = m_node->name().resolved().stringValue()->utf8();
    // The view need not end in a zero byte, so its length is passed along.
    return core()->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

void DisplayObjectObject::setName(String* value)
{
    // Null is refused first, even for an object without a node, for which any other name is then
    // ignored.
    playerToplevel()->checkNull(value, "name");
    if (!m_node)
        return;
    // The timeline owns the names of what it placed.
    if (!m_node->hasFlag(SObject::kScriptCreated))
        playerToplevel()->throwIllegalOperationError(kTimelineNameLocked);
    ScriptAtom name;
    // The UTF-8 copy is a temporary that lives until the end of this statement, so its characters
    // may be used during the call alone.
    name.setString(corePlayer(), StringUtf8Copy(value).c_str(), m_node->getContentVersion());
    m_node->setName(name);
}

ContainerObject* DisplayObjectObject::parentObject() const
{
    // The parent counts only if its script object exists and is a container; otherwise the result
    // is null. A non-null result therefore proves that both m_node and its parent are set, which
    // getParent relies on.
    SObject* parent = m_node ? m_node->parent() : nullptr;
    return parent ? dynamic_cast<ContainerObject*>(parent->scriptObject()) : nullptr;
}

ContainerObject* DisplayObjectObject::getParent()
{
    // SecurityError 2000 when no script code is running.
    const SecurityContext* caller = playerToplevel()->currentSecurityContext();
    ContainerObject* object = parentObject();
    // Having no parent is not an error and reads as null.
    if (!caller || !object)
        return nullptr;
    SObject* parent = m_node->parent();
    // A list's root is everyone's parent; content of another sandbox is
    // reached only where it allows.
    DisplayList* list = parent->displayList();
    // This comes before the sandbox test, so the list's root is returned even to a caller that
    // could not access it otherwise.
    if (list && list->getRoot() == parent)
        return object;
    const SecurityContext* owner = object->securityContext();
    // A parent without an owner has nothing to compare with the caller, so it is withheld as null
    // and no error is raised.
    if (!owner)
        return nullptr;
    // The message carries the property name, the caller's URL and the owner's URL, in that order.
    if (!object->accessibleTo(caller))
        toplevel()->raiseBuiltinError(kSecurityErrorClass, kSandboxViolation, urlText(core(), "parent"),
            urlText(core(), caller->getUrl()), urlText(core(), owner->getUrl()));
    return object;
}

// --- Scroll rectangle ------------------------------------------------------------------

ScriptObject* DisplayObjectObject::getScrollRect()
{
    RenderTarget* target = m_node ? m_node->ownTarget() : nullptr;
    // The reason bit tells whether there is a rectangle; the fields keep their old values after it
    // has been removed.
    if (!target || !(target->requestedReasons & RenderTarget::kScrollRect))
        return nullptr;
    const RenderTarget::ScrollRect& r = target->scrollRect;
    return pixelRectangle(playerToplevel(), r.x, r.y, r.width, r.height);
}

void DisplayObjectObject::setScrollRect(ScriptObject* value)
{
    if (!m_node)
        return;
    if (!value) {
        // Removing the rectangle does not create a target, and the target is marked as changed
        // only if it had a rectangle.
        if (RenderTarget* target = m_node->ownTarget();
            target && (target->requestedReasons & RenderTarget::kScrollRect)) {
            target->requestedReasons &= ~RenderTarget::kScrollRect;
            target->stateFlags |= RenderTarget::kTargetChanged;
        }
    } else {
        // Whole pixels: each edge clamped and rounded to nearest.
        const SRECT edges = rectangleToIntegerRect(value);
        RenderTarget::ScrollRect r;
        // Rounded edges of 10 and 110 pixels become an x of 200 and a width of 2000 twips. The
        // difference is taken in double so that it cannot overflow, and edges in the wrong order
        // give a size of 0.
        r.x = toTwips(edges.xmin);
        r.y = toTwips(edges.ymin);
        r.width = std::max(0, toTwips(double(edges.xmax) - edges.xmin));
        r.height = std::max(0, toTwips(double(edges.ymax) - edges.ymin));
        RenderTarget* target = m_node->ensureOwnTarget(corePlayer());
        // The target is marked only for a new rectangle or another size. Scrolling changes x and y
        // alone, and then redrawing the content is enough. The comparison needs the old rectangle,
        // so it stands before the assignment.
        const bool fresh = !(target->requestedReasons & RenderTarget::kScrollRect);
        if (fresh || r.width != target->scrollRect.width || r.height != target->scrollRect.height)
            target->stateFlags |= RenderTarget::kTargetChanged;
        target->scrollRect = r;
        target->requestedReasons |= RenderTarget::kScrollRect;
    }
    m_node->invalidate(SObject::kContentChanged);
    m_node->addFlags(SObject::kScriptTransform);
}

// --- Pointer, roots and points ----------------------------------------------------------

double DisplayObjectObject::pointerCoordinate(bool yAxis)
{
    CorePlayer* player = corePlayer();
    if (!m_node || !player)
        return 0;
    // A copy of the pointer's position is converted in place to the node's space. The result comes
    // in steps of 0.05 pixels.
    SPOINT p = player->pointerPosition();
    player->coordinates().globalToLocal(m_node, p, false);
    return (yAxis ? p.y : p.x) / 20.0;
}

double DisplayObjectObject::getMouseX()
{
    return pointerCoordinate(false);
}

double DisplayObjectObject::getMouseY()
{
    return pointerCoordinate(true);
}

DisplayObjectObject* DisplayObjectObject::getRoot()
{
    // The nearest node upwards that roots loaded content: a movie's root, or
    // the bitmap a loaded image shows (which answers for itself).
    for (SObject* at = m_node; at; at = at->parent()) {
        // The walk begins at the node itself, so a movie's root gives itself as its root.
        const int32_t kind = at->characterType();
        if (kind == CharacterDefinition::kLoadedMovieRoot || kind == CharacterDefinition::kMovieRoot
            || (kind == CharacterDefinition::kBitmapShape
                && content::isImageKind(at->character()->imageFormat)))
            return of(at->scriptObject());
    }
    // Reached when nothing above roots loaded content, as for an object that script made and has
    // not yet added.
    return nullptr;
}

StageObject* DisplayObjectObject::getStage()
{
    // The top of a detached tree is not a stage, so the cast gives null until the object is on
    // one.
    return m_node ? dynamic_cast<StageObject*>(m_node->top()->scriptObject()) : nullptr;
}

void DisplayObjectObject::setMetaData(Atom value)
{
    // A value that is not an object raises here, whereas setAccessibilityProperties stores null
    // for it.
    if (!atomIsObject(value))
        playerToplevel()->raiseBuiltinError(kClassTypeError, kMetaDataNotAnObject);
    gc()->writeBarrier(this, &m_metaData, atomPointer<ScriptObject>(value));
}

void DisplayObjectObject::setAccessibilityProperties(Atom value)
{
    gc()->writeBarrier(
        this, &m_accessibilityProperties, atomIsObject(value) ? atomPointer<ScriptObject>(value) : nullptr);
}

// Shared by both point conversions. The result is always a new Point, and the one passed in is not
// changed.
ScriptObject* DisplayObjectObject::convertPoint(ScriptObject* point, bool toGlobal)
{
    PlayerToplevel* toplevel = playerToplevel();
    toplevel->checkNull(point, "point");
    platformlib::PointSlotsAccess<> fields(point);
    SPOINT p { toTwips(fields.x()), toTwips(fields.y()) };
    // Without a player or a node the point comes back as it went in, apart from its truncation to
    // whole twips.
    if (CorePlayer* player = corePlayer(); player && m_node) {
        if (toGlobal)
            player->coordinates().localToGlobal(m_node, p, false);
        else
            player->coordinates().globalToLocal(m_node, p, false);
    }
    return atomPointer<ScriptObject>(toplevel->newPoint(p.x / 20.0, p.y / 20.0));
}

ScriptObject* DisplayObjectObject::localToGlobal(ScriptObject* point)
{
    return convertPoint(point, true);
}

ScriptObject* DisplayObjectObject::globalToLocal(ScriptObject* point)
{
    return convertPoint(point, false);
}

// --- Bounds ----------------------------------------------------------------------------

SRECT DisplayObjectObject::boundsIn(DisplayObjectObject* target, bool strokes)
{
    // The node is used untested; boundsRectangle checks it first. Measuring under the identity
    // gives the bounds in the node's own space.
    MATRIX identity;
    identity.setIdentity(corePlayer());
    SRECT r = m_node->getTreeBounds(identity, strokes);
    // No target means the object's own space, and a target without a node is treated the same way.
    SObject* space = target ? target->node() : m_node;
    if (r.isEmpty() || !space || space == m_node)
        return r;
    // Through the stage: each corner out of this node's space and into the
    // target's, then the box around the four.
    CorePlayer* player = corePlayer();
    // Two opposite corners would not do under rotation: for a square of side 100 turned by 45
    // degrees they fall on one vertical line and give a width of 0, while all four give about 141.
    const SPOINT corners[4]
        = { { r.xmin, r.ymin }, { r.xmax, r.ymin }, { r.xmin, r.ymax }, { r.xmax, r.ymax } };
    SRECT out;
    // Each corner is taken by value, because the conversions change the point in place. The box
    // starts out empty and grows with each point.
    for (SPOINT p : corners) {
        player->coordinates().localToGlobal(m_node, p, false);
        player->coordinates().globalToLocal(space, p, false);
        rectExtendToPoint(&out, p);
    }
    return out;
}

ScriptObject* DisplayObjectObject::boundsRectangle(DisplayObjectObject* target, bool strokes)
{
    if (!m_node)
        return nullptr;
    const SRECT r = boundsIn(target, strokes);
    PlayerToplevel* toplevel = playerToplevel();
    // Empty bounds give a rectangle of zeros, while an object without a node gives null.
    if (r.isEmpty())
        return pixelRectangle(toplevel, 0, 0, 0, 0);
    return pixelRectangle(toplevel, r.xmin, r.ymin, double(r.xmax) - r.xmin, double(r.ymax) - r.ymin);
}

ScriptObject* DisplayObjectObject::getBounds(DisplayObjectObject* target)
{
    // Includes the strokes, which getRect leaves out, so for a shape with lines this box can be
    // the larger of the two.
    return boundsRectangle(target, true);
}

ScriptObject* DisplayObjectObject::getRect(DisplayObjectObject* target)
{
    return boundsRectangle(target, false);
}

// Answers both hit tests: with usePoint the coordinates and shapeFlag count and other is ignored,
// without it other alone counts.
bool DisplayObjectObject::_hitTest(
    bool usePoint, double x, double y, bool shapeFlag, DisplayObjectObject* other)
{
    CorePlayer* player = corePlayer();
    if (!usePoint) {
        playerToplevel()->checkNull(other, "hitTestObject");
        if (!m_node || !other->node())
            return false;
        // Both boxes are taken in stage space, so objects with different parents can be compared.
        // The boxes are tested and not the shapes, so two round objects can meet at empty corners.
        return rectsMeet(player->coordinates().getBoundsOnStage(m_node),
            player->coordinates().getBoundsOnStage(other->node()));
    }
    if (!m_node)
        return false;
    // The point is given in stage pixels, not in the object's own space, and values out of range
    // saturate.
    const SPOINT stage { saturateDoubleToInt32(x * 20), saturateDoubleToInt32(y * 20) };
    if (shapeFlag) {
        // Shapes are tested against the stage's points: none without one.
        const PlayerTvmCore* binding = playerCore();
        return binding && binding->stage() && m_node->hitTestStagePoint(stage, nullptr) != nullptr;
    }
    // Without shapeFlag the box decides, so a point in an empty corner of a round shape still
    // hits.
    return rectHoldsPoint(player->coordinates().getBoundsOnStage(m_node), stage);
}

bool DisplayObject_hitTestPoint(
    DisplayObjectObject* self, double p_x, double p_y, bool p_shapeFlag, MethodEnv*)
{
    return self->_hitTest(true, p_x, p_y, p_shapeFlag, nullptr);
}

bool DisplayObject_hitTestObject(DisplayObjectObject* self, DisplayObjectObject* p_obj, MethodEnv*)
{
    // The zeros and false only fill parameters that this mode does not read.
    return self->_hitTest(false, 0, 0, false, p_obj);
}

} // namespace tvmplus
