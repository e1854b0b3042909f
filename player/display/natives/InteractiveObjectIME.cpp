// player/display/natives/InteractiveObjectIME.cpp: an interactive object as
// the client of the platform's input method. The object edits no text of
// its own: script code that takes composed text answers "imeStartComposition"
// with an IIMEClient, and every call of the platform goes to that client by
// its public names. The first update of a composition asks for the client;
// confirming the composition lets it go, so the next composition asks again.
#include "player/display/natives/InteractiveObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/CompositionAttributeRange.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/RectangleConversion.h"
#include "player/display/DisplayList.h"
#include "player/events/natives/ListenerErrors.h"
#include "player/input/View.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// A confirmation, and text put in without one, that arrive while another
// is being delivered do nothing.
bool s_confirming = false;
// Separate from s_confirming: insertText looks only at this flag and unmarkText only at the other,
// so either one can still run inside the other. Both belong to the file, not to an object, so a
// delivery on one object also holds back the same call on another.
bool s_inserting = false;

// Holds a flag at true until the scope ends. The destructor writes false, not the earlier value,
// so a caller has to test the flag before making one; a nested Flag on the same bool would clear
// it too early.
struct Flag {
    explicit Flag(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~Flag() { m_flag = false; }
    bool& m_flag;
};

// The text's length is passed on as an int32_t, and a longer text would not survive that cast.
// Callers test this before they make a String.
bool fitsScript(std::u16string_view text)
{
    return text.size() <= size_t(std::numeric_limits<int32_t>::max());
}

// Calls the client's public method name, or reads its public property name
// when it is a getter (no arguments and not a function).
Atom callClient(Toplevel* toplevel, ScriptObject* client, const char* name, std::initializer_list<Atom> args)
{
    String* key = toplevel->core()->internStringLatin1(name);
    const Atom member = toplevel->getPublicProperty(client->toAtom(), key);
    if (!atomIsObject(member))
        toplevel->throwTypeError1(1006, key);
    // Slot 0 is the receiver and the arguments start at slot 1, so five slots hold at most four
    // arguments. argc leaves the receiver out: updateComposition gives argc 4 and fills argv[1] to
    // argv[4]. A call with a fifth argument needs a larger array.
    Atom argv[5] = { client->toAtom() };
    int32_t argc = 0;
    for (Atom a : args)
        argv[++argc] = a;
    return atomPointer<ScriptObject>(member)->call(argc, argv);
}

// Reading the property can run a getter of the client, which is script code and may throw, so
// callers stay inside reportingListenerErrors.
int32_t readInt(Toplevel* toplevel, ScriptObject* client, const char* name)
{
    TvmCore* core = toplevel->core();
    return core->atomToInt32(toplevel->getPublicProperty(client->toAtom(), core->internStringLatin1(name)));
}

} // namespace

// Prefers the view of the object's own display list and falls back to the player's main list when
// that one is missing or has no platform view. The result is null when neither has one, so callers
// must test it.
View* InteractiveObject::imeView()
{
    DisplayList* list = displayListOf();
    if (!list || !list->platformView()) {
        CorePlayer* player = corePlayer();
        list = player ? player->mainDisplayList() : nullptr;
    }
    return list && list->platformView() ? &list->view() : nullptr;
}

// Returns the client already held, or asks script code for one. A null answer is not remembered,
// so the next call dispatches the event again.
ScriptObject* InteractiveObject::imeClientAskingFirst()
{
    if (m_imeClient)
        return m_imeClient;
    View* view = imeView();
    ScriptObject* client = view ? dispatchImeStartComposition() : nullptr;
    if (!client)
        return nullptr;
    slotStoreRC(this, &m_imeClient, client);
    // The view sends the rest of the composition here, wherever the focus
    // goes meanwhile.
    view->setIMEClient(this);
    return client;
}

void InteractiveObject::releaseIMEClient()
{
    slotStoreRC(this, &m_imeClient, static_cast<ScriptObject*>(nullptr));
    // The view is cleared only while it still points at this object. If another object has
    // registered itself since, its composition must go on undisturbed.
    if (View* view = imeView(); view && view->imeClient() == static_cast<IIMEClientInterface*>(this))
        view->setIMEClient(nullptr);
}

bool InteractiveObject::setMarkedText(std::u16string_view text, int32_t selectionBegin, int32_t selectionEnd)
{
    View* view = imeView();
    // The view is tested here because the lambda uses it without a further test, both to cancel
    // the composition and to read its clauses.
    if (!view || !fitsScript(text))
        return false;
    bool done = false;
    reportingListenerErrors(playerCore(), this, [&] {
        ScriptObject* client = imeClientAskingFirst();
        if (!client) {
            // Nobody takes it: the composition ends here.
            view->cancelIMEComposition();
            return;
        }
        Toplevel* top = toplevel();
        TvmCore* c = core();
        // Without clauses the client receives null for the attributes, not an empty vector.
        Atom attributes = kNullObjectAtom;
        if (!view->imeClauses().empty()) {
            auto* vectorClass = static_cast<VectorClass*>(top->builtinClass(builtinlib::classes::Vector));
            auto* ranges = static_cast<ObjectVectorObject*>(
                vectorClass->newTypedVector(platformlib::CompositionAttributeRange_class(top), 0));
            for (const IMECompositionClauses::Clause& clause : view->imeClauses()) {
                // Slot 0 is the receiver's place, so the constructor gets the four values after
                // it. A selected, unconverted clause over 0 to 3 becomes (0, 3, true, false).
                Atom argv[5] = { kNullObjectAtom, intToAtom(clause.begin), intToAtom(clause.end),
                    clause.selected ? kTrueAtom : kFalseAtom, clause.converted ? kTrueAtom : kFalseAtom };
                const Atom range = platformlib::CompositionAttributeRange_new(top, 4, argv);
                ranges->push(&range, 1);
            }
            attributes = ranges->toAtom();
        }
        String* composed = c->newStringUTF16(text.data(), int32_t(text.size()));
        callClient(top, client, "updateComposition",
            { composed->toAtom(), attributes, intToAtom(selectionBegin), intToAtom(selectionEnd) });
        // Reached only when updateComposition has returned, so a client that throws leaves the
        // result false.
        done = true;
    });
    return done;
}

bool InteractiveObject::unmarkText(std::u16string_view text)
{
    // Without a client there is no composition to confirm, so no textInput event is sent either.
    if (s_confirming || !m_imeClient || !fitsScript(text))
        return false;
    Flag confirming(s_confirming);
    bool done = false;
    // One String serves both the client's confirmComposition and the textInput event, so the two
    // see the same text.
    String* confirmed = core()->newStringUTF16(text.data(), int32_t(text.size()));
    reportingListenerErrors(playerCore(), this, [&] {
        callClient(toplevel(), m_imeClient, "confirmComposition", { confirmed->toAtom(), kFalseAtom });
        done = true;
    });
    // Listeners hear of the text only if the client took the confirmation without an error.
    if (done)
        dispatchTextEvent(core()->internStringLatin1("textInput"), true, true, confirmed, nullptr);
    // Comes after the event, so its listeners run while the client is still held. It also runs
    // when the client threw; otherwise the next composition would go to the old client without
    // asking.
    releaseIMEClient();
    return done;
}

// Needs no client and asks for none. The result says that the event was sent; what the listeners
// made of it is not looked at.
bool InteractiveObject::insertText(std::u16string_view text)
{
    if (s_inserting || !fitsScript(text))
        return false;
    Flag inserting(s_inserting);
    dispatchTextEvent(core()->internStringLatin1("textInput"), true, true,
        core()->newStringUTF16(text.data(), int32_t(text.size())), nullptr);
    return true;
}

bool InteractiveObject::getCharacterRect(int32_t index, SRECT* out)
{
    // The largest int32_t is refused because index + 1 below would overflow.
    if (!m_imeClient || index < 0 || index == std::numeric_limits<int32_t>::max())
        return false;
    bool found = false;
    reportingListenerErrors(playerCore(), this, [&] {
        // One character is asked for as a range of length one: index 4 calls getTextBounds(4, 5).
        // An answer that is no object leaves *out untouched and the result false.
        const Atom bounds = callClient(
            toplevel(), m_imeClient, "getTextBounds", { intToAtom(index), intToAtom(index + 1) });
        if (!atomIsObject(bounds))
            return;
        *out = rectangleToIntegerRect(atomPointer<ScriptObject>(bounds));
        found = true;
    });
    return found;
}

bool InteractiveObject::getMarkedRange(int32_t* begin, int32_t* end)
{
    if (!m_imeClient)
        return false;
    bool valid = false;
    reportingListenerErrors(playerCore(), this, [&] {
        // Both values are read before either output is written, so an error in the second getter
        // leaves *begin and *end as they were.
        const int32_t start = readInt(toplevel(), m_imeClient, "compositionStartIndex");
        const int32_t stop = readInt(toplevel(), m_imeClient, "compositionEndIndex");
        *begin = start;
        *end = stop;
        // An empty range is no marked text: 2 to 5 is valid, 2 to 2 is not. The outputs are
        // written in both cases, so callers must go by the result.
        valid = start >= 0 && start < stop;
    });
    return valid;
}

bool InteractiveObject::getSelectedRange(int32_t* begin, int32_t* end, bool* editable)
{
    bool valid = false;
    reportingListenerErrors(playerCore(), this, [&] {
        // Unlike getMarkedRange, this may ask script code for a client, so a mere query of the
        // selection can register this object with the view.
        ScriptObject* client = imeClientAskingFirst();
        if (!client)
            return;
        const int32_t anchor = readInt(toplevel(), client, "selectionAnchorIndex");
        // The active end may lie before the anchor: anchor 7 and active 3 give 3 to 7. An empty
        // selection is valid here, and testing the smaller index for a negative value covers both.
        const int32_t active = readInt(toplevel(), client, "selectionActiveIndex");
        *begin = std::min(anchor, active);
        *end = std::max(anchor, active);
        *editable = true;
        valid = *begin >= 0;
    });
    return valid;
}

// The range goes to the client unchecked, and true means only that selectRange returned without an
// error.
bool InteractiveObject::setSelectedRange(int32_t begin, int32_t end)
{
    if (!m_imeClient)
        return false;
    bool done = false;
    reportingListenerErrors(playerCore(), this, [&] {
        callClient(toplevel(), m_imeClient, "selectRange", { intToAtom(begin), intToAtom(end) });
        done = true;
    });
    return done;
}

bool InteractiveObject::getTextInRange(int32_t begin, int32_t end, std::u16string* out)
{
    if (!m_imeClient)
        return false;
    bool found = false;
    // Kept apart from found so that an error can be told from an empty answer: after an error both
    // are false and the client is kept.
    bool empty = false;
    reportingListenerErrors(playerCore(), this, [&] {
        const Atom text
            = callClient(toplevel(), m_imeClient, "getTextInRange", { intToAtom(begin), intToAtom(end) });
        // Null, undefined and the empty string all count as no text.
        String* s = atomIsNullOrUndefined(text) ? nullptr : core()->atomToString(text);
        if (!s || s->length() == 0) {
            empty = true;
            return;
        }
        const StringUtf16Copy units(s);
        out->assign(units.units(), size_t(units.length()));
        found = true;
    });
    // The client has nothing there: the platform starts over.
    if (empty)
        releaseIMEClient();
    return found;
}

} // namespace tvmplus
