// player/display/natives/SimpleButtonObject.cpp
#include "player/display/natives/SimpleButtonObject.h"

#include <array>
#include <utility>
#include <vector>

#include "gen/errors/ErrorIds.h"
#include "gen/platform/DisplayObjectContainer.h"
#include "gen/platform/MovieClip.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Sprite.h"
#include "media/sound/natives/SoundTransformObject.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/PlaceInfo.h"
#include "player/display/SObject.h"
#include "player/display/buttons/ButtonRecords.h"
#include "player/display/buttons/ScriptButtonHooks.h"
#include "player/display/natives/ContainerObject.h"
#include "player/display/natives/LegacyDisplayProperties.h"
#include "player/input/MouseState.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

namespace classes = platformlib::classes;

constexpr int32_t kInvalidQMVErrorClass = 2;
constexpr int32_t kInvalidData = 2136;
// This id and the two after it are raised inside runReportingErrors, so they end up as reported
// errors and do not reach whoever changed the button's state.
constexpr int32_t kButtonIndexOutOfBounds = 2006;
constexpr int32_t kAddedToItself = 2024;
constexpr int32_t kAddedToDescendant = 2150;
// The button every SimpleButton made by script without a symbol shows: an
// empty button character of the calling movie, made on first use.
constexpr uint16_t kPlaceholderButtonId = 0xFFF6;
// currentState masks the node's flags and shifts right by this: state 3 is stored as 3 << 13 =
// 0x6000 and comes back as 3.
constexpr int kStateShift = 13;

// These values index kListFlags, and in buildStates both the lists and the table of state fields,
// so a reordering must be made in all of them. They start at 0 and are not the button states 1 to
// 4 that stateObject takes.
enum StateList { kUpList, kOverList, kDownList, kHitList, kStateLists };
constexpr uint8_t kListFlags[kStateLists]
    = { buttonflags::kUp, buttonflags::kOver, buttonflags::kDown, buttonflags::kHitTest };

// A state's objects, ordered by placement depth: a new one goes before the
// first with a larger depth.
using StateObjects = std::vector<std::pair<int32_t, DisplayObjectObject*>>;

// Equal depths keep the order of their records, because the scan steps past them: with depths 1, 3
// and 5 in the list, a second 3 lands between the first 3 and the 5.
void insertByDepth(StateObjects& list, int32_t depth, DisplayObjectObject* object)
{
    auto at = list.begin();
    while (at != list.end() && at->first <= depth)
        ++at;
    list.insert(at, { depth, object });
}

// Gives null for a null node, a node without a script object and an object of another class. The
// class is looked up in the object's own toplevel, and that test is what makes the static_cast
// below valid.
SimpleButtonObject* buttonOf(SObject* node)
{
    ScriptObject* object = node ? node->scriptObject() : nullptr;
    auto* toplevel = object ? static_cast<PlayerToplevel*>(object->toplevel()) : nullptr;
    if (!toplevel || !toplevel->platformClass(classes::SimpleButton)->isInstance(object->toAtom()))
        return nullptr;
    return static_cast<SimpleButtonObject*>(object);
}

bool isOfClass(PlayerToplevel* toplevel, uint32_t classNumber, ScriptObject* object)
{
    return toplevel->platformClass(classNumber)->isInstance(object->toAtom());
}

// A state object shown again starts its clips over: a MovieClip goes to
// frame 1 and plays, then each child container does the same, depth first.
// The children are taken before the calls, which run script.
void restartMovieClips(PlayerToplevel* toplevel, DisplayObjectObject* object)
{
    if (isOfClass(toplevel, classes::MovieClip, object))
        callByDispatchId(toplevel, object, platformlib::MovieClipDispatch::gotoAndPlay,
            toplevel->core()->newStringLatin1("1")->toAtom());
    // The cast is unchecked, so the caller must have established that object is a
    // DisplayObjectContainer. showState tests this before the first call, and the filter below
    // tests it for each child passed on.
    auto* container = static_cast<ContainerObject*>(object);
    std::vector<DisplayObjectObject*> children;
    for (int32_t i = 0, count = container->getNumChildren(); i < count; ++i)
        if (DisplayObjectObject* child = container->childObjectAt(i);
            child && isOfClass(toplevel, classes::DisplayObjectContainer, child))
            children.push_back(child);
    for (DisplayObjectObject* child : children)
        restartMovieClips(toplevel, child);
}

// Answers the query that installHooks registers; a node that is not a script button counts as
// holding none.
bool holdsHitTestState(SObject* node)
{
    SimpleButtonObject* button = buttonOf(node);
    return button && button->getHitTestState();
}

} // namespace

SimpleButtonObject::SimpleButtonObject(VTable* vtable, ScriptObject* delegate)
    : InteractiveObject(vtable, delegate)
{
}

SimpleButtonObject::~SimpleButtonObject()
{
    releaseFieldOfDying(this, &m_upState);
    releaseFieldOfDying(this, &m_overState);
    releaseFieldOfDying(this, &m_downState);
    releaseFieldOfDying(this, &m_hitTestState);
}

// The four fields traced here are the ones the destructor releases and buildStates fills; a
// further state field has to be added in each of those places.
bool SimpleButtonObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    InteractiveObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_upState);
    gc->traceObjectPointer(m_overState);
    gc->traceObjectPointer(m_downState);
    gc->traceObjectPointer(m_hitTestState);
    return false;
}

void SimpleButtonObject::constructButton()
{
    PlayerToplevel* toplevel = playerToplevel();
    PlayerTvmCore* core = playerCore();
    CorePlayer* player = corePlayer();
    if (!toplevel || !core || !player)
        return;
    // May be null; it is needed just for the placeholder, so a button placed by the timeline or
    // backed by a symbol does without it.
    ScriptPlayer* calling = core->movieOf(toplevel);
    // InvalidQMVError 2136 names the calling code's security context.
    const auto throwInvalidData = [&] {
        SecurityContext* context = toplevel->currentSecurityContext();
        toplevel->throwPlatformError(kInvalidQMVErrorClass, kInvalidData,
            core->newStringUTF8OrEmpty(context ? context->getUrl() : ""));
    };
    // The flag is set first because the throw leaves the function. While it stays set,
    // constructing another button raises the same error at step 1.
    const auto invalidContent = [&] {
        player->setAbortFlag(true);
        throwInvalidData();
    };
    // 1. A content error already stopped the movie.
    if (player->abortFlag())
        throwInvalidData();
    SObject* node = this->node();
    if (node) {
        // 2. A node the timeline placed: its instance name becomes a
        // property of the parent's object.
        SObject* parent = node->parent();
        ScriptObject* parentObject = parent ? parent->scriptObject() : nullptr;
        // A name the player assigned itself is not published, nor is one without text; without a
        // script object on the parent there is nothing to hold the property.
        if (parentObject && !node->autoNamed && node->hasTextName())
            if (String* name = getName())
                toplevel->setPublicProperty(parentObject->toAtom(), name, toAtom());
        // A node of another kind ends in the error even when it has no character. The kind is
        // changed before setCharacter, so that call already sees a button character.
        if (node->characterType() != CharacterDefinition::kButton) {
            if (CharacterDefinition* character = node->character())
                character->kind = CharacterDefinition::kButton;
            node->setCharacter(node->character());
            invalidContent();
        }
    } else {
        // 3. Made by script: the symbol's button, else the placeholder.
        CharacterDefinition* character
            = toplevel->findCharacterForClass(vtable()->traits(), CharacterDefinition::kButton);
        if (!character && calling) {
            // Looked up before it is defined, so script-made buttons of one movie share a single
            // placeholder character.
            character = calling->character(kPlaceholderButtonId);
            if (!character)
                character = calling->defineCharacter(kPlaceholderButtonId, CharacterDefinition::kButton);
        }
        // Neither a symbol nor a calling movie: the button stays without a node and without
        // states, and no error is raised.
        if (!character)
            return;
        // The movie may have used the placeholder's id for a character of its own; one of another
        // kind is refused here, before a node is made from it.
        if (character->kind != CharacterDefinition::kButton)
            invalidContent();
        if (SObject* made = core->createDisplayObjectFor(this, character, nullptr, toplevel))
            attachSObject(made);
    }
    // 4. Build the state objects.
    buildStates();
}

// Reads the character's records once, sorting new instances into one list per state, then turns
// each list into a single state object. Without a node or a character it returns at once and the
// four fields stay as they were.
void SimpleButtonObject::buildStates()
{
    SObject* node = this->node();
    CharacterDefinition* button = node ? node->character() : nullptr;
    PlayerTvmCore* core = playerCore();
    CorePlayer* player = corePlayer();
    PlayerToplevel* toplevel = playerToplevel();
    if (!button || !core || !player)
        return;
    StateObjects lists[kStateLists];
    ButtonRecordReader records(button, buttonContentVersion(button));
    ButtonRecord record;
    // The loop ends alike at the end of the records and on a bad one; failed() and
    // filterListUnreadable() tell the cases apart afterwards.
    while (records.next(&record)) {
        // 2. A record of the button itself would nest it without end.
        if (record.characterId == button->id)
            continue;
        CharacterDefinition* character
            = button->movie ? button->movie->findCharacter(record.characterId) : nullptr;
        // A record naming a character the movie does not have is passed over, and the remaining
        // records still count.
        if (!character)
            continue;
        // Record depths are relative to the button: a button at depth 5 with a record at depth 2
        // places the object at 7.
        const int32_t depth = node->depth + record.depth;
        // One record can serve several states. Flagged for up and over, it is placed twice and
        // adds one object to each of those two lists.
        for (int list = 0; list < kStateLists; ++list) {
            if (!(record.flags & kListFlags[list]))
                continue;
            PlaceInfo info;
            info.flags = PlaceInfo::kHasCharacter | PlaceInfo::kHasMatrix | PlaceInfo::kHasColorTransform;
            info.character = character;
            info.depth = depth;
            info.matrix = record.matrix;
            info.colorTransform = record.colorTransform;
            info.blendMode = record.blendMode;
            info.flags |= PlaceInfo::kHasBlendMode;
            // The flag goes with the list, so a record without filters leaves info without a
            // filter list.
            if (record.filters) {
                info.filters = record.filters;
                info.flags |= PlaceInfo::kHasFilterList;
            }
            info.version = buttonContentVersion(button);
            // Each state gets an instance of its own; they are shown as
            // children of the button (or of a state sprite) only later, so
            // they start detached.
            SObject* placed = player->placeObject(nullptr, info);
            // Placement or construction may yield nothing; that instance is then left out of its
            // list, which can change whether the state needs a sprite below.
            ScriptObject* made = placed ? core->constructTimelineObject(placed, false) : nullptr;
            if (DisplayObjectObject* object = DisplayObjectObject::of(made))
                insertByDepth(lists[list], depth, object);
        }
    }
    // 3. A bad record list throws; an unreadable filter list aborts the movie.
    if (records.failed() && !records.filterListUnreadable())
        toplevel->throwVerifyError(errors::kError1107);
    // Unlike a bad record, this does not throw here: the states are still made from what was read.
    if (records.filterListUnreadable())
        player->setAbortFlag(true);
    // 4. One object is the state itself; none or several share a sprite.
    DisplayObjectObject** properties[kStateLists]
        = { &m_upState, &m_overState, &m_downState, &m_hitTestState };
    for (int list = 0; list < kStateLists; ++list) {
        DisplayObjectObject* state = nullptr;
        // A list with one object stores that object directly. An empty list gets a sprite without
        // children, and a list of three gets a sprite holding the three.
        if (lists[list].size() == 1) {
            state = lists[list].front().second;
        } else {
            state = DisplayObjectObject::of(atomPointer<ScriptObject>(
                platformlib::Sprite_new(toplevel, 0, std::array<Atom, 1> {}.data())));
            // The list is already in depth order, so the object with the smallest depth is added
            // first.
            for (const auto& [depth, object] : lists[list])
                callByDispatchId(
                    toplevel, state, platformlib::DisplayObjectContainerDispatch::addChild, object->toAtom());
        }
        storeCountedField(gc(), this, properties[list], state);
    }
    // 5. The button starts up.
    player->setButtonState(node, 1, false);
}

// Gives 0 without a node, which matches none of the states the setters pass to reapply.
int SimpleButtonObject::currentState() const
{
    SObject* node = this->node();
    return node ? int((node->flags() & SObject::kButtonStateMask) >> kStateShift) : 0;
}

// States 2 and 4 both show the over object, and any number other than 2, 3 or 4 falls back to the
// up object. The hit-test object is not among the results, and the result may be null.
DisplayObjectObject* SimpleButtonObject::stateObject(int state) const
{
    switch (state) {
    case 2:
    case 4:
        return m_overState;
    case 3:
        return m_downState;
    default:
        return m_upState;
    }
}

// The force argument is true because the state number does not change, just the object behind it.
// A state not showing now needs nothing: its field is read when the button next enters it.
void SimpleButtonObject::reapply(int state)
{
    if (currentState() == state)
        if (CorePlayer* player = corePlayer())
            player->setButtonState(node(), state, true);
}

// The field is stored before reapply, since showing the state reads it again through stateObject.
// A null value leaves the button without a child while in this state.
void SimpleButtonObject::setUpState(DisplayObjectObject* value)
{
    storeCountedField(gc(), this, &m_upState, value);
    reapply(1);
}

// Both numbers are tried because stateObject answers m_overState for either of them.
void SimpleButtonObject::setOverState(DisplayObjectObject* value)
{
    storeCountedField(gc(), this, &m_overState, value);
    reapply(2);
    reapply(4);
}

void SimpleButtonObject::setDownState(DisplayObjectObject* value)
{
    storeCountedField(gc(), this, &m_downState, value);
    reapply(3);
}

// No reapply here: no button state displays this object. holdsHitTestState reads the field afresh
// whenever it is asked.
void SimpleButtonObject::setHitTestState(DisplayObjectObject* value)
{
    storeCountedField(gc(), this, &m_hitTestState, value);
}

// Asks for the up state without force, in contrast to reapply. The script constructor calls it
// last, after the given states are set.
void SimpleButtonObject::_updateButton()
{
    if (CorePlayer* player = corePlayer())
        player->setButtonState(node(), 1, false);
}

bool SimpleButtonObject::getUseHandCursor()
{
    // An answer that is neither True nor False reads as true here and in getEnabled, while
    // getTrackAsMenu compares with True and so reads it as false.
    return readLegacyDisplayBoolean(corePlayer(), node(), LegacyDisplayProperty::UseHandCursor)
        != LegacyBoolean::False;
}

void SimpleButtonObject::setUseHandCursor(bool value)
{
    // The pointer asks a button once whether it shows the hand; a new
    // answer must be asked for again.
    if (CorePlayer* player = corePlayer())
        player->mouse().handCursorNode = nullptr;
    writeLegacyDisplayBoolean(corePlayer(), node(), LegacyDisplayProperty::UseHandCursor, value);
}

bool SimpleButtonObject::getEnabled()
{
    return readLegacyDisplayBoolean(corePlayer(), node(), LegacyDisplayProperty::Enabled)
        != LegacyBoolean::False;
}

void SimpleButtonObject::setEnabled(bool value)
{
    writeLegacyDisplayBoolean(corePlayer(), node(), LegacyDisplayProperty::Enabled, value);
}

bool SimpleButtonObject::getTrackAsMenu()
{
    return readLegacyDisplayBoolean(corePlayer(), node(), LegacyDisplayProperty::TrackAsMenu)
        == LegacyBoolean::True;
}

void SimpleButtonObject::setTrackAsMenu(bool value)
{
    writeLegacyDisplayBoolean(corePlayer(), node(), LegacyDisplayProperty::TrackAsMenu, value);
}

// A copy: changing the object handed out changes no button until it is
// set back.
SoundTransformObject* SimpleButtonObject::getSoundTransform()
{
    // The transform belongs to the player and not to this button, so a value set through one
    // button is read back through the others of that player. Without a player the caller gets a
    // default transform.
    CorePlayer* player = corePlayer();
    return SoundTransformObject::create(
        playerToplevel(), player ? player->buttonSoundTransform() : SoundXform());
}

void SimpleButtonObject::setSoundTransform(SoundTransformObject* sndTransform)
{
    // Null is rejected before toXform is called on it.
    playerToplevel()->checkNull(sndTransform, "sndTransform");
    if (CorePlayer* player = corePlayer())
        player->buttonSoundTransform() = sndTransform->toXform();
}

// Counts from the end of the child list: with three children, 0 removes index 2 and 2 removes
// index 0, while 3 is a range error. The bounds check must precede the subtraction, which is
// unsigned and would wrap.
void SimpleButtonObject::removeStateChild(uint32_t fromLast)
{
    SObject* node = this->node();
    PlayerTvmCore* core = playerCore();
    if (!node || !core)
        return;
    runReportingErrors(core, playerToplevel(), this, [&] {
        const std::vector<SObject*> children = node->childList();
        if (fromLast >= children.size())
            playerToplevel()->throwRangeError(kButtonIndexOutOfBounds);
        corePlayer()->removeChild(children[children.size() - 1 - fromLast], true);
    });
}

void SimpleButtonObject::showStateObject(DisplayObjectObject* object)
{
    SObject* node = this->node();
    PlayerTvmCore* core = playerCore();
    if (!node || !core)
        return;
    runReportingErrors(core, playerToplevel(), this, [&] {
        PlayerToplevel* toplevel = playerToplevel();
        toplevel->checkNull(object, "child");
        if (object == this)
            toplevel->throwArgumentError(kAddedToItself);
        // A child that contains the button's node would close a loop in the display tree, so it is
        // refused before the insertion.
        SObject* child = object->node();
        if (child && child->contains(node))
            toplevel->throwArgumentError(kAddedToDescendant);
        // The index equals the child count, so the object goes last; after showState has emptied
        // the node that is index 0. An object without a node inserts nothing.
        if (child)
            corePlayer()->insertChild(child, node, uint32_t(node->childList().size()), true);
    });
}

// The player's button states reach this through the hook table. Nodes that are not script buttons
// are ignored.
void SimpleButtonObject::showState(SObject* node, int state)
{
    SimpleButtonObject* button = buttonOf(node);
    if (!button)
        return;
    // Every child goes, last first; then the state's object is the only one.
    while (!node->childList().empty()) {
        // removeStateChild reports its errors instead of passing them on, so the count before and
        // after is how a failed removal is noticed.
        const size_t before = node->childList().size();
        button->removeStateChild(0);
        if (node->childList().size() >= before)
            break; // a refused removal would repeat forever
    }
    DisplayObjectObject* object = button->stateObject(state);
    if (!object)
        return;
    // The object is shown first and its clips are restarted afterwards; a script error from the
    // restart is reported and leaves the object in place.
    button->showStateObject(object);
    PlayerToplevel* toplevel = button->playerToplevel();
    if (PlayerTvmCore* core = button->playerCore();
        core && toplevel && isOfClass(toplevel, classes::DisplayObjectContainer, object))
        runReportingErrors(core, toplevel, button, [&] { restartMovieClips(toplevel, object); });
}

void SimpleButtonObject::installHooks()
{
    // Static because its address is handed over and must stay valid after this function returns.
    static const ScriptButtonHooks hooks { showState };
    setScriptButtonHooks(&hooks);
    // The cached surfaces ask whether a button holds a hit-test state
    // without linking the script classes.
    CachedSurfaceHooks::setHitTestStateQuery(holdsHitTestState);
}

// --- Compiled members ----------------------------------------------------------------

void SimpleButton_construct(SimpleButtonObject* self, DisplayObjectObject* p_upState,
    DisplayObjectObject* p_overState, DisplayObjectObject* p_downState, DisplayObjectObject* p_hitTestState,
    MethodEnv* env)
{
    BodyScope s(env);
    // The super constructor runs before constructButton, and the given states come after it,
    // because buildStates stores into the same four fields and would overwrite them.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->constructButton();
    // The states given replace the ones the records built.
    Toplevel* toplevel = s.toplevel();
    using Dispatch = platformlib::SimpleButtonDispatch;
    const std::pair<DisplayObjectObject*, uint32_t> given[] = {
        { p_upState, Dispatch::upState_set },
        { p_overState, Dispatch::overState_set },
        { p_downState, Dispatch::downState_set },
        { p_hitTestState, Dispatch::hitTestState_set },
    };
    // A null argument is skipped and does not clear the state, so the object built from the
    // records stays.
    for (const auto& [state, setter] : given)
        if (state)
            callByDispatchId(toplevel, self, setter, state->toAtom());
    callByDispatchId(toplevel, self, Dispatch::updateButton_);
}

} // namespace tvmplus
