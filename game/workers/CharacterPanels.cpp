// game/workers/CharacterPanels.cpp: the character editor's two panels. The
// clothes panel offers the owned items of one wearable slot in a row two
// cells high and hands a choice to the editor, which dresses the worker.
// The body panel shows one body section: its sliders, dragged along a
// track of 101 pixels, and one or two rows of values, each turned into a
// change of the edited record through the editor.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/workers/EditorRef.h"
#include "gen/game/CharacterBodyPanel.h"
#include "gen/game/CharacterClothesPanel.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace tvmplus {

namespace editorpanels {

using editorref::Ref;

// Knob positions run from 10 to 111 in the slider clip's own coordinates. knobPlace and
// updateSliders both use these two numbers, so a changed value moves drawing and dragging
// together.
constexpr double kTrackStart = 10;
constexpr double kTrackLength = 101;

// A null pointer becomes script null, so a Ref made from an empty slot can be tested with null()
// before use.
Atom orNull(ScriptObject* object)
{
    return object ? object->toAtom() : kNullAtom;
}

Atom orNull(String* text)
{
    return text ? text->toAtom() : kNullAtom;
}

// Null and undefined become an empty string here, so callers can compare the result with a
// section, slot or field name without a separate null test.
std::string textOf(Toplevel* t, Atom value)
{
    if (atomIsNullOrUndefined(value))
        return {};
    return StringUtf8Copy(t->core()->atomToString(value)).c_str();
}

void log(Toplevel* t, std::initializer_list<Atom> parts)
{
    game::logDebug(t, game::join(t, parts));
}

void playSound(const Ref& module, std::string_view name)
{
    module.at(gamelib::members::GameModule::soundManager)
        .call(gamelib::members::SoundManager::playSound, { module.text(name) });
}

// The padding is computed by CoordUtility on each call rather than kept, so a row gets the value
// that holds when it is built.
double paddingLeft(Toplevel* t)
{
    return t->core()->atomToNumber(game::call(t, game::definition(t, "quillane.api.utils.CoordUtility"),
        gamelib::members::CoordUtility::getX,
        { game::number(t, 0), game::number(t, 0), game::number(t, 30) }));
}

// The event type is read from the event class by name. Adding and removing a listener both go
// through here, so they use the same type.
Atom stringEvent(Toplevel* t, const char* type)
{
    return game::get(t, game::definition(t, "verodIred.events.StringEvent"), type);
}

// This is the record class itself, not the edited worker. The limits, option tables and maximums
// are read from it, while the worker's values come from Panel::record().
Atom records(Toplevel* t)
{
    return game::definition(t, "verodIred.data.WorkerData");
}

// The width a row may use: up to the visible area's right edge, less a margin.
double usableWidth(const Ref& module, const Ref& container, double margin)
{
    // With the right edge at 800, a container at x 100 and a margin of 16, a row may be 684 wide.
    return module.num(gamelib::members::GameModule::OFFSCREEN_RIGHT) - container.num("x") - margin;
}

// The texts from..to, in a new list.
Atom countingTexts(Toplevel* t, double from, double to)
{
    // Both ends are included, so 1 to 3 gives "1", "2", "3". If the end lies below the start, the
    // list stays empty.
    const Atom list = game::construct(t, "Array");
    for (double i = from; i <= to; ++i)
        game::call(t, list, "push", { game::join(t, { game::number(t, i) })->toAtom() });
    return list;
}

// Calling concat without arguments gives a new array with the same entries, so the panel and its
// row hold a list of their own and not the record class's shared table.
Atom copyOf(Toplevel* t, Atom list)
{
    return game::call(t, list, "concat");
}

// Array indexOf compares strictly and gives -1 when nothing matches. The number 3 does not match
// the text "3", so lists whose entry type may differ from the record's value need textPosition or
// numberPosition instead.
double positionOf(Toplevel* t, Atom list, Atom value)
{
    return t->core()->atomToNumber(game::call(t, list, "indexOf", { value }));
}

// The position of a value among texts, compared as text.
double textPosition(Toplevel* t, Atom list, Atom value)
{
    // A stored number 5 finds the entry "5", since both sides are turned into text. A null value
    // is looked up as an empty string. The result is -1 when no entry matches.
    const std::string wanted = textOf(t, value);
    const double n = t->core()->atomToNumber(game::get(t, list, "length"));
    for (double i = 0; i < n; ++i)
        if (textOf(t, game::get(t, list, std::to_string(uint32_t(i)))) == wanted)
            return i;
    return -1;
}

// The position of a colour among numbers, compared as numbers.
double numberPosition(Toplevel* t, Atom list, double wanted)
{
    // Entries and the wanted value meet as doubles, so an entry held as another number type still
    // matches. NaN equals nothing and gives -1.
    const double n = t->core()->atomToNumber(game::get(t, list, "length"));
    for (double i = 0; i < n; ++i)
        if (t->core()->atomToNumber(game::get(t, list, std::to_string(uint32_t(i)))) == wanted)
            return i;
    return -1;
}

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
double roundHalfUp(double value)
{
    return std::floor(value + 0.5);
}

// ---- The body panel's sliders.

enum class Kind { Plain, Whole, Reversed, HeadHeight };

// One slider of one section. The section and name together identify it when a drag is resolved,
// and the art name leads to its clip inside the section's art.
struct Slider {
    const char* section;
    const char* art; // the slider clip; its knob is its child slider_btn
    const char* name; // draggingWhichSlider
    // The record field that places the knob when the section opens and that a drag changes.
    const char* field;
    // Null for the HeadHeight kind, which takes its values from tables. Panel::limit builds a
    // string from this pointer, so it must not be called for such a slider.
    const char* limits; // the record class's <limits>_MIN and _MAX
    // Plain takes any value between the limits. Whole rounds to whole steps from the lower limit.
    // Reversed rounds the same way but has its high value at the left end. HeadHeight picks an
    // entry from three parallel tables.
    Kind kind;
};

// A new entry needs a clip of that name with a slider_btn child in its section's art and, unless
// it is HeadHeight, a _MIN and a _MAX constant on the record class. Placing, listening and
// dragging then work from the table alone.
constexpr Slider kSliders[] = {
    { "body", "slider_weight", "weight", gamelib::members::WorkerData::weightScale, "WEIGHT_SCALE",
        Kind::Plain },
    { "body", "slider_headheight", "headheight", gamelib::members::WorkerData::headHeight, nullptr,
        Kind::HeadHeight },
    { "body", "slider_headforward", "headforward", gamelib::members::WorkerData::headForward, "HEAD_FORWARD",
        Kind::Whole },
    { "body", "slider_headscale", "headscale", gamelib::members::WorkerData::headScale, "HEAD_SCALE",
        Kind::Plain },
    { "eyes", "slider_eyeheight", "eyeheight", gamelib::members::WorkerData::eyeHeight, "EYE_HEIGHT",
        Kind::Reversed },
    { "eyes", "slider_eyespacing", "eyespacing", gamelib::members::WorkerData::eyeSpacing, "EYE_SPACING",
        Kind::Whole },
    { "mouth", "slider_mouthheight", "mouthheight", gamelib::members::WorkerData::mouthHeight, "MOUTH_HEIGHT",
        Kind::Reversed },
    { "mouth", "slider_mouthscale", "mouthscale", gamelib::members::WorkerData::mouthScale, "MOUTH_SCALE",
        Kind::Plain },
};

// A short-lived view of the script object, made anew in each method. It keeps no state of its own:
// everything that must last between calls is in the script object's slots and members.
struct Panel : Ref {
    explicit Panel(ScriptObject* self)
        : Ref(self)
        , slots(self)
    {
    }
    // Mutable, because the helpers take the panel as a const reference and still set slots through
    // it, as section() does with the clip.
    mutable gamelib::CharacterBodyPanelSlotsAccess<> slots;

    Ref module() const { return Ref(t, orNull(slots.gameObj())); }
    Ref editor() const { return Ref(t, orNull(slots.editor())); }
    // Fetched through the editor each time, so it follows whatever record the editor holds at that
    // moment. It needs the editor slot, which destroy clears.
    Ref record() const { return editor().at(gamelib::members::any::workerData); }
    Ref art() const { return Ref(t, orNull(slots.clip())); }
    std::string section() const { return textOf(t, orNull(slots.bodyType())); }
    // Reads the gender from the record and not from the gender slot that the constructor fills, so
    // it gives the new gender right after the editor has changed it.
    bool male() const { return textOf(t, record()[gamelib::members::any::gender]) == "male"; }
    // The end is "_MIN" or "_MAX", so the limits name "EYE_HEIGHT" with "_MIN" reads
    // EYE_HEIGHT_MIN from the record class.
    double limit(const Slider& s, const char* end) const
    {
        return Ref(t, records(t)).num(std::string(s.limits) + end);
    }
    Ref table(const char* name) const { return Ref(t, records(t)).at(name); }
    // Looked up through the current clip, so it works only between the setting of the clip slot
    // and its clearing at teardown.
    Ref knob(const Slider& s) const { return art().at(s.art).at("slider_btn"); }
};

// Where the knob of a slider sits for the record's value.
double knobPlace(const Panel& p, const Slider& s)
{
    const Ref record = p.record();
    // Head heights are a list of steps, so the knob's place comes from the entry's index. With
    // five entries, index 2 sits at 10 + 101 * 2 / 4 = 60.5. The stored height must equal an
    // entry, and the table needs at least two of them.
    if (s.kind == Kind::HeadHeight) {
        const Ref heights = p.table(gamelib::members::WorkerData::headHeights);
        const double n = heights.num("length");
        return kTrackStart
            + kTrackLength * positionOf(p.t, heights.me, record[gamelib::members::WorkerData::headHeight])
            / (n - 1);
    }
    // With limits 0.8 and 1.2, a value of 1.0 has a share of 0.5 and puts the knob at 60.5. A
    // reversed slider measures from the right end: a share of 0.25 gives 111 - 25.25 = 85.75.
    // updateSliders does the inverse, so the two must change together.
    const double low = p.limit(s, "_MIN"), high = p.limit(s, "_MAX");
    const double share = (record.num(s.field) - low) / (high - low);
    return s.kind == Kind::Reversed ? kTrackStart + kTrackLength - kTrackLength * share
                                    : kTrackStart + kTrackLength * share;
}

// Handles just the sliders of the panel's own section, whose art is the one on display. The clip
// must be set when this runs, both for building and for tearing down.
void listenSliders(const Panel& p, bool on)
{
    const std::string section = p.section();
    for (const Slider& s : kSliders) {
        if (section != s.section)
            continue;
        const Ref knob = p.knob(s);
        if (on) {
            // The knob is placed from the record before it can be pressed, so the section opens
            // showing the worker's present values.
            knob.put("x", knobPlace(p, s));
            knob.listen("mouseDown", p.handler(gamelib::members::CharacterBodyPanel::clickSlider));
        } else {
            // Removal has to name the same event type and handler as the adding above, or the
            // listener stays on the knob.
            knob.unlisten("mouseDown", p.handler(gamelib::members::CharacterBodyPanel::clickSlider));
        }
    }
}

// The release is heard on the whole module and on the stage, not on the knob, because the pointer
// may be far from the knob when the button goes up. A pointer that leaves the stage also ends the
// drag.
void listenRelease(const Panel& p, bool on)
{
    const Ref module = p.module();
    if (module.null())
        return;
    const Atom release = p.handler(gamelib::members::CharacterBodyPanel::releaseSlider);
    const Ref stage = module.at("stage");
    if (on) {
        module.listen("mouseUp", release);
        stage.listen("mouseLeave", release);
    } else {
        module.unlisten("mouseUp", release);
        stage.unlisten("mouseLeave", release);
    }
}

// ---- The body panel's rows.

struct RowPlan {
    // The first two place the row inside the section's art. Height and width are the window it is
    // clipped to, and perColumn is the number of cells stacked in a column.
    double x, y, height, perColumn, width;
    // Given to the row as text. selectedItem later reads a field name from the choice event, and
    // chosenValue compares it with these same names.
    const char* field;
    Atom values;
    // The index in values of the record's present choice, or -1 when a search did not find it.
    double starting;
    // What the row's pictures depend on besides their value: a gender, an eye style number, an eye
    // expression or a mouth variant, as each section needs.
    Atom variant;
    double colour;
};

// The holder clip goes into the section's art, the scrolling row is made in the holder, and both
// are stored on the panel. The flag picks the first or the second set of members, so each section
// can have at most one row of each.
void buildRow(const Panel& p, const RowPlan& plan, bool second)
{
    Toplevel* t = p.t;
    const Ref holder(t, game::construct(t, "vexa.display.MovieClip"));
    holder.put("x", plan.x);
    holder.put("y", plan.y);
    p.art().call("addChild", { holder.me });
    const Atom row = game::construct(t, "verodIred.models.CharacterScrollingBodySet",
        { p.module().me, holder.me, plan.values, p.number(plan.starting), p.number(plan.width),
            p.number(plan.height), p.number(plan.perColumn), p.call(gamelib::members::any::getPaddingLeft),
            p.call(gamelib::members::any::getPaddingRight), plan.variant, p.text(plan.field),
            p.number(plan.colour) });
    // The rectangle is in the holder's own coordinates, which is why it starts at 0, 0 and not at
    // the plan's x and y. Without it the cells beyond the row's width would show outside the
    // panel.
    holder.put("scrollRect",
        game::construct(t, "vexa.geom.Rectangle",
            { p.number(0), p.number(0), p.number(plan.width), p.number(plan.height) }));
    // updateScreen drives the rows through these two members and dropRows ends them, so a row that
    // is not stored here would neither scroll nor be destroyed.
    p.put(second ? gamelib::members::any::scroller2 : gamelib::members::any::scroller, row);
    p.put(second ? gamelib::members::CharacterBodyPanel::scrollerClip2 : gamelib::members::any::scrollerClip,
        holder.me);
    p.put(second ? gamelib::members::CharacterBodyPanel::workingArray2 : gamelib::members::any::workingArray,
        plan.values);
    p.put(
        second ? gamelib::members::CharacterBodyPanel::startingIndex2 : gamelib::members::any::startingIndex,
        plan.starting);
}

// Both sets are tried whichever section is shown. Sections with one row, or a second teardown,
// find null members and skip them.
void dropRows(const Panel& p)
{
    for (const char* suffix : { "", "2" }) {
        // The suffix completes the member names that buildRow stores under: "scroller" and
        // "scrollerClip", then "scroller2" and "scrollerClip2".
        const std::string scroller = std::string("scroller") + suffix;
        const std::string holder = std::string("scrollerClip") + suffix;
        const Ref row = p.at(scroller);
        // The row is ended while its holder is still in the display list; the holder is taken out
        // afterwards.
        if (!row.null())
            row.call(gamelib::members::any::destroy);
        p.put(scroller, kNullAtom);
        const Ref clip = p.at(holder);
        if (!clip.null()) {
            clip.put("scrollRect", kNullAtom);
            clip.detach();
        }
        p.put(holder, kNullAtom);
    }
}

// The list depends on the record's present gender, and the type is given as the name of a
// ClothingItem constant. With noneFirst an empty text is put in front, which moves each item up by
// one index, so positions must be looked up in the finished list.
Atom tags(const Panel& p, const char* typeConstant, bool noneFirst)
{
    Toplevel* t = p.t;
    const Atom type = game::get(t, game::definition(t, "verodIred.data.ClothingItem"), typeConstant);
    const Atom list = p.module()
                          .at(gamelib::members::GameModule::clothingData)
                          .call(gamelib::members::ClothingData::getAvailableClothingTags,
                              { type, p.record()[gamelib::members::any::gender], kFalseAtom, kTrueAtom,
                                  kFalseAtom, p.number(-1), kFalseAtom });
    if (noneFirst)
        game::call(t, list, "unshift", { p.text("") });
    return list;
}

// The comparison is strict: a record field that holds an empty text finds the leading "none"
// entry, while a null field gives -1.
double itemPosition(const Panel& p, Atom list, const char* field)
{
    return positionOf(p.t, list, p.record()[field]);
}

double eyeStyle(const Panel& p)
{
    return p.record().num(gamelib::members::WorkerData::eyeStyle);
}

// The current style number 1 to 12 and colour index of eyeStyle.
double styleOf(double eyeStyle)
{
    // The record packs two choices into one number: style + 12 * colour. For 27 this gives (26 mod
    // 12) + 1 = 3. Subtracting 1 first keeps 12 as style 12 instead of 0.
    return std::fmod(eyeStyle - 1, 12) + 1;
}
// For 27 this gives ceil(2.25) - 1 = 2, and 3 + 12 * 2 leads back to 27. Rounding up keeps the
// last style of a colour with its own group: 24 gives colour 1, 25 gives colour 2.
double colourOf(double eyeStyle)
{
    return std::ceil(eyeStyle / 12) - 1;
}

// Names the mouth pictures that suit the worker. Men get one of three by skin tone. Women get one
// of two: "verydark" becomes "darkerfemale", and both "dark" and "light" become "female".
std::string mouthVariant(const Panel& p)
{
    const Ref record = p.record();
    const Atom tone = record[gamelib::members::WorkerData::skinTone];
    // The dark test comes first, so a tone for which both tests hold counts as "dark".
    std::string variant = record.call(gamelib::members::WorkerData::isDarkSkinTone, { tone }) == kTrueAtom
        ? "dark"
        : record.call(gamelib::members::WorkerData::isVeryDarkSkinTone, { tone }) == kTrueAtom ? "verydark"
                                                                                               : "light";
    if (!p.male())
        variant = variant == "verydark" ? "darkerfemale" : "female";
    return variant;
}

// One section built (true) or torn down (false): its art, its sliders and
// the gender button, its rows, and the rows' listener.
void section(const Panel& p, bool build, const char* symbol, const char* line, void (*rows)(const Panel&))
{
    Toplevel* t = p.t;
    const Ref api = p.module().at(gamelib::members::GameModule::apiHelper);
    const Atom choice = stringEvent(t, gamelib::members::StringEvent::BODY);
    // Teardown runs from the listeners inwards to the clip. The knobs and the gender button are
    // reached through the clip slot, so they must be released before the clip is detached and the
    // slot cleared.
    if (!build) {
        listenSliders(p, false);
        // Covers a panel that is closed during a drag, when the release listeners are still on the
        // module and the stage.
        listenRelease(p, false);
        if (p.section() == "body")
            p.art().at("gender_btn").unlisten("mouseDown", p.handler(gamelib::members::any::clickGender));
        dropRows(p);
        if (!api.null())
            api.call("removeEventListener", { choice, p.handler(gamelib::members::any::selectedItem) });
        p.art().detach();
        p.slots.setClip(nullptr);
        return;
    }
    // The panel's art in its container.
    const Ref art(t, game::construct(t, symbol ? symbol : "vexa.display.MovieClip"));
    // The slot has to be set before the sliders and rows are built, because Panel::knob and
    // buildRow find the art through it and not through the local variable.
    p.slots.setClip(dynamic_cast<MovieClipObject*>(game::objectOf(art.me)));
    Ref(t, orNull(p.slots.container())).call("addChild", { art.me });
    log(t, { p.text(line) });
    listenSliders(p, true);
    // The body panel has a gender button.
    if (p.section() == "body") {
        const Ref button = art.at("gender_btn");
        button.listen("mouseDown", p.handler(gamelib::members::any::clickGender));
        // Frame 1 is for male and frame 2 for female, as in clickGender.
        button.frame(p.male() ? 1 : 2);
    }
    rows(p);
    // A choice made elsewhere updates the panel.
    api.call("addEventListener", { choice, p.handler(gamelib::members::any::selectedItem) });
}

// A row of one cell a column, as wide as the panel may use; its pictures'
// colour is the record's hair or facial-hair colour.
RowPlan plan(const Panel& p, double x, double y, double height, const char* field, Atom values,
    double starting, Atom variant, const char* colour)
{
    // The margin of 18 goes with a row at x 10: the row ends 8 short of the visible right edge.
    // The colour argument is the name of a method, which is called on the record here.
    return { x, y, height, 1, usableWidth(p.module(), Ref(p.t, orNull(p.slots.container())), 18), field,
        values, starting, variant, p.t->core()->atomToNumber(p.record().call(colour)) };
}

// These are names of record methods, not colours, so each plan asks the record for the colour it
// has when the row is built.
constexpr const char* kHairColour = gamelib::members::WorkerData::getHairColor;
constexpr const char* kFacialHairColour = gamelib::members::WorkerData::getFacialHairColor;

double constant(const Panel& p, const char* name)
{
    return Ref(p.t, records(p.t)).num(name);
}

// Each section's rows, built one after the other (a row's values are held
// by the panel as soon as it is built).
void bodyRows(const Panel& p)
{
    // The list starts at 0, so having no freckles is a choice of its own and the index equals the
    // number of freckles.
    const Atom values = countingTexts(p.t, 0, constant(p, gamelib::members::WorkerData::FRECKLES_MAX));
    buildRow(p,
        plan(p, 10, 101, 69, gamelib::members::WorkerData::freckles, values,
            textPosition(p.t, values, p.record()[gamelib::members::WorkerData::freckles]),
            orNull(p.slots.gender()), kHairColour),
        false);
}

void eyesRows(const Panel& p)
{
    Toplevel* t = p.t;
    const Atom values = game::construct(t, "Array");
    // The options are turned into texts for the row, and the present expression is then searched
    // for as text, so it does not matter whether the record holds it as a number.
    const Ref options = p.table(gamelib::members::WorkerData::eyeDefaultOptions);
    for (double i = 0, n = options.num("length"); i < n; ++i)
        game::call(t, values, "push", { game::join(t, { options[std::to_string(uint32_t(i))] })->toAtom() });
    // The style number alone, without its colour: an eyeStyle of 27 hands the text "3" to the row.
    const Atom style = game::join(t, { p.number(styleOf(eyeStyle(p))) })->toAtom();
    buildRow(p,
        plan(p, 10, 101, 69, gamelib::members::WorkerData::eyeDefaultExpression, values,
            textPosition(t, values, p.record()[gamelib::members::WorkerData::eyeDefaultExpression]), style,
            kFacialHairColour),
        false);
}

void mouthRows(const Panel& p)
{
    // Expressions count from 1, so expression 1 is at index 0. The search returns the index and
    // needs no correction for that.
    const Atom values = countingTexts(p.t, 1, constant(p, gamelib::members::WorkerData::MOUTH_DEFAULT_MAX));
    buildRow(p,
        plan(p, 10, 101, 69, gamelib::members::WorkerData::mouthDefaultExpression, values,
            textPosition(p.t, values, p.record()[gamelib::members::WorkerData::mouthDefaultExpression]),
            p.text(mouthVariant(p)), kFacialHairColour),
        false);
}

void colorRows(const Panel& p)
{
    // Skin tones go into the first row and hair colours into the second. Both lists hold numbers,
    // so the present choice is found by number and not by text.
    Toplevel* t = p.t;
    const Atom gender = orNull(p.slots.gender());
    const Atom tones = copyOf(t, p.table(gamelib::members::WorkerData::skinToneOptions).me);
    buildRow(p,
        plan(p, 10, 19, 64, gamelib::members::WorkerData::skinTone, tones,
            numberPosition(t, tones, p.record().num(gamelib::members::WorkerData::skinTone)), gender,
            kHairColour),
        false);
    const Atom colours = copyOf(t, p.table(gamelib::members::WorkerData::hairColorOptions).me);
    buildRow(p,
        plan(p, 10, 101, 64, gamelib::members::any::hairColor, colours,
            numberPosition(t, colours, p.record().num(gamelib::members::any::hairColor)), gender,
            kHairColour),
        true);
}

void hairRows(const Panel& p)
{
    const bool male = p.male();
    const Atom gender = orNull(p.slots.gender());
    // Hair has no empty entry, so this row offers no "none"; the second row below does.
    const Atom hair = tags(p, gamelib::members::ClothingItem::TYPE_HAIR, false);
    buildRow(p,
        plan(p, 10, 19, 64, gamelib::members::WorkerData::hair, hair,
            itemPosition(p, hair, gamelib::members::WorkerData::hair), gender, kHairColour),
        false);
    // The lower row serves two fields: facial hair for men, bangs for women. The field, the
    // clothing type and the icon's frame all follow the same test and must stay in step.
    const char* field = male ? gamelib::members::WorkerData::facialhair : gamelib::members::WorkerData::bangs;
    const Atom second = tags(p,
        male ? gamelib::members::ClothingItem::TYPE_FACIALHAIR : gamelib::members::ClothingItem::TYPE_BANGS,
        true);
    buildRow(p,
        plan(p, 10, 101, 64, field, second, itemPosition(p, second, field), gender, kFacialHairColour), true);
    // The frames run the other way round from the gender button: 2 for male, 1 for female.
    p.art().at("bangs_icon").frame(male ? 2 : 1);
}

void eyeStyleRows(const Panel& p)
{
    Toplevel* t = p.t;
    const double style = eyeStyle(p);
    const Atom expression
        = game::join(t, { p.record()[gamelib::members::WorkerData::eyeDefaultExpression] })->toAtom();
    // The starting index is computed and not searched for: 27 gives 26 mod 12 = 2, which is the
    // entry "3". This holds because the list starts at 1 without gaps.
    const Atom styles = countingTexts(t, 1, constant(p, gamelib::members::WorkerData::EYE_STYLE_MAX));
    buildRow(p,
        plan(p, 10, 19, 64, gamelib::members::WorkerData::eyeStyle, styles, std::fmod(style - 1, 12),
            expression, kFacialHairColour),
        false);
    // "eyeColor" names this row only. The colour is stored inside eyeStyle, so chosenValue turns a
    // choice from this row into a new eyeStyle. The starting index is the colour part: 2 for 27.
    const Atom colours = copyOf(t, p.table(gamelib::members::WorkerData::eyeColorOptionsLight).me);
    buildRow(
        p, plan(p, 10, 101, 64, "eyeColor", colours, colourOf(style), expression, kFacialHairColour), true);
}

void glassesRows(const Panel& p)
{
    const Atom glasses = tags(p, gamelib::members::ClothingItem::TYPE_ACC_FACE, true);
    RowPlan row = plan(p, 8, 29, 141, gamelib::members::WorkerData::accd, glasses,
        itemPosition(p, glasses, gamelib::members::WorkerData::accd), orNull(p.slots.gender()),
        kFacialHairColour);
    // Glasses use one tall row two cells high. The row begins at x 8 instead of 10, and the margin
    // of 16 instead of 18 keeps its right end in the same place.
    row.perColumn = 2;
    row.width = usableWidth(p.module(), Ref(p.t, orNull(p.slots.container())), 16);
    buildRow(p, row, false);
}

// The value a row's choice stores, by the row's field.
Atom chosenValue(const Panel& p, const std::string& field, Atom text, std::string& storedField)
{
    Toplevel* t = p.t;
    const double asNumber = t->core()->atomToNumber(text);
    // The choice is stored under the row's own field, except for the eye colour row, which
    // replaces this name below.
    storedField = field;
    if (field == "freckles") {
        // Null, an empty text, a negative number and a text that is no number all store 0; NaN
        // fails the last test. "3" stores 3.
        const bool given = !atomIsNullOrUndefined(text) && !textOf(t, text).empty() && asNumber > 0;
        return p.number(given ? asNumber : 0);
    }
    // The rows offer these expressions as texts, but the record receives numbers.
    if (field == gamelib::members::WorkerData::mouthDefaultExpression
        || field == gamelib::members::WorkerData::eyeDefaultExpression)
        return p.number(asNumber);
    // Colours are brought to unsigned 32-bit whole numbers, so a colour that arrives as -1 is
    // stored as 4294967295.
    if (field == gamelib::members::any::hairColor || field == gamelib::members::WorkerData::skinTone)
        return p.number(doubleToUint32(t->core()->atomToNumber(text)));
    if (field == "eyeColor") {
        storedField = gamelib::members::WorkerData::eyeStyle;
        // A new colour keeps the style: with eyeStyle 27 (style 3), choosing the colour at index 1
        // stores 3 + 12 = 15. A colour missing from the table gives -1, which is raised to 0, the
        // first colour.
        const double c = std::max(0.0,
            numberPosition(t, p.table(gamelib::members::WorkerData::eyeColorOptionsLight).me,
                double(doubleToUint32(t->core()->atomToNumber(text)))));
        return p.number(styleOf(eyeStyle(p)) + 12 * c);
    }
    // A new style keeps the colour: with eyeStyle 27 (colour 2), choosing style 5 stores 5 + 24 =
    // 29.
    if (field == gamelib::members::WorkerData::eyeStyle)
        return p.number(asNumber + 12 * colourOf(eyeStyle(p)));
    // The fields left over hold item tags. A missing choice is stored as an empty text, the same
    // value as the "none" entry that tags() puts in front.
    return atomIsNullOrUndefined(text) ? p.text("") : text;
}

using Builder = void (*)(const Panel&);

// Ties a body type to its art, its log line and the function that builds its rows. The sliders are
// found separately, by the same name in kSliders.
struct Section {
    const char* name;
    const char* symbol; // null: an empty clip
    const char* line;
    Builder rows;
};

// The order matters: setupPanel and destroy use an entry's index here to pick a method from their
// kBuilders lists. A section added or moved here must be added or moved in both lists too.
constexpr Section kSections[] = {
    { "body", "menu_body_panel_body", "Setup Body Panel", bodyRows },
    { "eyes", "menu_body_panel_eyes", "Setup Eyes Panel", eyesRows },
    { "mouth", "menu_body_panel_mouth", "Setup Mouth Panel", mouthRows },
    { "color", "menu_body_panel_color", "Setup Color Panel", colorRows },
    { "hair", "menu_body_panel_hair", "Setup Hair Panel", hairRows },
    { "eyestyle", "menu_body_panel_eyestyle", "Setup Eye Style Panel", eyeStyleRows },
    { "accd", nullptr, "Setup Glasses Panel", glassesRows },
};

// The common end of the seven setup methods. A name that is not in the table does nothing.
void buildSection(ScriptObject* self, const char* name, bool build)
{
    const Panel p(self);
    for (const Section& s : kSections)
        if (std::string_view(s.name) == name)
            section(p, build, s.symbol, s.line, s.rows);
}

// The pointer leads into kSections itself, so callers can subtract the table's start to get the
// index. An unknown or missing body type gives null.
const Section* sectionOf(const Panel& p)
{
    const std::string name = p.section();
    for (const Section& s : kSections)
        if (name == s.name)
            return &s;
    return nullptr;
}

} // namespace editorpanels

// ---- The clothes panel.

void CharacterClothesPanel_construct(ScriptObject* self, MovieClipObject* p_gameObj, ScriptObject* p_editor,
    MovieClipObject* p_container, String* p_clothingType, String* p_gender, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    gamelib::CharacterClothesPanelSlotsAccess<> slots(self);
    slots.setGameObj(p_gameObj);
    slots.setEditor(p_editor);
    slots.setContainer(p_container);
    slots.setClothingType(p_clothingType);
    slots.setGender(p_gender);
    // Runs last because setupPanel takes everything it needs from the slots filled above.
    editorref::Ref(self).call(gamelib::members::any::setupPanel);
}

double CharacterClothesPanel_getPaddingLeft(ScriptObject* self, MethodEnv*)
{
    return editorpanels::paddingLeft(self->toplevel());
}

double CharacterClothesPanel_getPaddingRight(ScriptObject*, MethodEnv*)
{
    return 0;
}

void CharacterClothesPanel_setupPanel(ScriptObject* self, MethodEnv*)
{
    using namespace editorpanels;
    const Ref me(self);
    Toplevel* t = me.t;
    gamelib::CharacterClothesPanelSlotsAccess<> slots(self);
    const Ref module(t, orNull(slots.gameObj())), container(t, orNull(slots.container()));
    const Atom type = orNull(slots.clothingType());
    const std::string slot = textOf(t, type);
    // The panel's clip, as wide as the room allows.
    const Ref clip(t, game::construct(t, "vexa.display.MovieClip"));
    container.call("addChild", { clip.me });
    slots.setClip(dynamic_cast<MovieClipObject*>(game::objectOf(clip.me)));
    // The clip begins at x 8, so a margin of 16 leaves 8 free at the right as well.
    const double width = usableWidth(module, container, 16);
    clip.put("x", 8.0);
    clip.put("y", 29.0);
    log(t,
        { me.text("Panel starts at "), container["x"], me.text(", Right at "),
            module[gamelib::members::GameModule::OFFSCREEN_RIGHT], me.text(", useWidth: "),
            me.number(width) });
    // The clothes for this slot; an optional slot may be left empty.
    const Atom list = module.at(gamelib::members::GameModule::clothingData)
                          .call(gamelib::members::ClothingData::getAvailableClothingTags,
                              { type, orNull(slots.gender()), kFalseAtom, kFalseAtom, kFalseAtom,
                                  me.number(-1), kFalseAtom });
    // For these slots the list begins with an empty text, which stands for wearing nothing there.
    // Other slots offer items only.
    for (const char* optional : { "accd", "facialhair", "bangs", "jacket", "acca", "accb", "accc", "hat" })
        if (slot == optional)
            game::call(t, list, "unshift", { me.text("") });
    slots.setWorkingArray(dynamic_cast<ArrayObject*>(game::objectOf(list)));
    // The item worn now is where the row starts.
    const double starting
        = positionOf(t, list, Ref(t, orNull(slots.editor())).at(gamelib::members::any::workerData)[slot]);
    slots.setStartingIndex(starting);
    // The scrolling row of clothes.
    slots.setScroller(game::objectOf(game::construct(t, "verodIred.models.CharacterScrollingClothingSet",
        { module.me, clip.me, list, me.number(starting), me.number(width), me.number(141), me.number(2),
            me.call(gamelib::members::any::getPaddingLeft), me.call(gamelib::members::any::getPaddingRight),
            orNull(slots.gender()), type })));
    // The row is clipped to the panel.
    clip.put("scrollRect",
        game::construct(
            t, "vexa.geom.Rectangle", { me.number(0), me.number(0), me.number(width), me.number(141) }));
    // A chosen item is heard.
    module.at(gamelib::members::GameModule::apiHelper)
        .call("addEventListener",
            { stringEvent(t, gamelib::members::StringEvent::CLOTHING),
                me.handler(gamelib::members::any::selectedItem) });
}

void CharacterClothesPanel_selectedItem(ScriptObject* self, EventObject* p_event, MethodEnv*)
{
    using namespace editorpanels;
    gamelib::CharacterClothesPanelSlotsAccess<> slots(self);
    // destroy clears the editor slot, so a choice heard after that is ignored.
    if (!p_event || !slots.editor())
        return;
    Toplevel* t = self->toplevel();
    // The event brings the chosen item; which slot it belongs to comes from the panel itself.
    Ref(t, slots.editor()->toAtom())
        .call(gamelib::members::CharacterEditorScreen::changeClothingItem,
            { game::get(t, p_event->toAtom(), "value"), orNull(slots.clothingType()) });
}

void CharacterClothesPanel_updateScreen(ScriptObject* self, MethodEnv*)
{
    gamelib::CharacterClothesPanelSlotsAccess<> slots(self);
    // There is no row before setupPanel has stored one or after destroy has cleared it.
    if (ScriptObject* row = slots.scroller())
        game::call(self->toplevel(), row->toAtom(), gamelib::members::any::updateScreen);
}

void CharacterClothesPanel_destroy(ScriptObject* self, MethodEnv*)
{
    using namespace editorpanels;
    const Ref me(self);
    Toplevel* t = me.t;
    gamelib::CharacterClothesPanelSlotsAccess<> slots(self);
    const Ref module(t, orNull(slots.gameObj()));
    // The listener is removed while the module is still in its slot, since the helper is reached
    // through it. After a first destroy the module, row and clip slots are all null, so a second
    // call finds nothing to undo.
    if (!module.null())
        module.at(gamelib::members::GameModule::apiHelper)
            .call("removeEventListener",
                { stringEvent(t, gamelib::members::StringEvent::CLOTHING),
                    me.handler(gamelib::members::any::selectedItem) });
    if (ScriptObject* row = slots.scroller())
        game::call(t, row->toAtom(), gamelib::members::any::destroy);
    slots.setScroller(nullptr);
    slots.setWorkingArray(nullptr);
    const Ref clip(t, orNull(slots.clip()));
    if (!clip.null()) {
        clip.put("scrollRect", kNullAtom);
        clip.detach();
    }
    // The references are dropped at the end, because the steps above still read them.
    slots.setClip(nullptr);
    slots.setContainer(nullptr);
    slots.setEditor(nullptr);
    slots.setGameObj(nullptr);
}

// ---- The body panel.

void CharacterBodyPanel_construct(ScriptObject* self, MovieClipObject* p_gameObj, ScriptObject* p_editor,
    MovieClipObject* p_container, String* p_bodyType, String* p_gender, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    gamelib::CharacterBodyPanelSlotsAccess<> slots(self);
    slots.setGameObj(p_gameObj);
    slots.setEditor(p_editor);
    slots.setContainer(p_container);
    slots.setBodyType(p_bodyType);
    slots.setGender(p_gender);
    // Like the clothes panel, this one builds itself during construction, so the editor must
    // already hold a record when the panel is made.
    editorref::Ref(self).call(gamelib::members::any::setupPanel);
}

void CharacterBodyPanel_setupPanel(ScriptObject* self, MethodEnv*)
{
    using namespace editorpanels;
    const Panel p(self);
    // The entries must stand in the order of kSections. For "hair", index 4 there, the call goes
    // to setupHairPanel with true, which leads through buildSection to section().
    static constexpr const char* kBuilders[] = { gamelib::members::CharacterBodyPanel::setupBodyPanel,
        gamelib::members::CharacterBodyPanel::setupEyesPanel,
        gamelib::members::CharacterBodyPanel::setupMouthPanel,
        gamelib::members::CharacterBodyPanel::setupColorPanel,
        gamelib::members::CharacterBodyPanel::setupHairPanel,
        gamelib::members::CharacterBodyPanel::setupEyeStylePanel,
        gamelib::members::CharacterBodyPanel::setupGlassesPanel };
    // A body type without a section leaves the panel empty: no clip, no rows and no listeners.
    if (const Section* s = sectionOf(p))
        p.call(kBuilders[s - kSections], { kTrueAtom });
}

void CharacterBodyPanel_destroy(ScriptObject* self, MethodEnv*)
{
    using namespace editorpanels;
    const Panel p(self);
    // Same order as kSections again; a mismatch would tear down a different section from the one
    // that was built.
    static constexpr const char* kBuilders[] = { gamelib::members::CharacterBodyPanel::setupBodyPanel,
        gamelib::members::CharacterBodyPanel::setupEyesPanel,
        gamelib::members::CharacterBodyPanel::setupMouthPanel,
        gamelib::members::CharacterBodyPanel::setupColorPanel,
        gamelib::members::CharacterBodyPanel::setupHairPanel,
        gamelib::members::CharacterBodyPanel::setupEyeStylePanel,
        gamelib::members::CharacterBodyPanel::setupGlassesPanel };
    // The teardown works through the module, so it is skipped once that slot is empty. The body
    // type is not cleared here, so after a first destroy it is the empty module slot that stops a
    // second teardown.
    if (const Section* s = sectionOf(p); s && p.slots.gameObj())
        p.call(kBuilders[s - kSections], { kFalseAtom });
    // dropRows clears the rows and their holders but leaves the two value lists, so they are let
    // go here.
    p.put(gamelib::members::any::workingArray, kNullAtom);
    p.put(gamelib::members::CharacterBodyPanel::workingArray2, kNullAtom);
    p.slots.setClip(nullptr);
    p.slots.setEditor(nullptr);
    p.slots.setContainer(nullptr);
    p.slots.setGameObj(nullptr);
}

void CharacterBodyPanel_updateScreen(ScriptObject* self, MethodEnv*)
{
    using namespace editorpanels;
    const Panel p(self);
    // A drag is followed by polling once per update and not by mouse-move events. The slot being
    // set is the sole sign that a drag is under way.
    if (p.slots.draggingWhichSlider())
        p.call(gamelib::members::CharacterBodyPanel::updateSliders);
    for (const char* row : { gamelib::members::any::scroller, gamelib::members::any::scroller2 }) {
        const Ref r = p.at(row);
        if (!r.null())
            r.call(gamelib::members::any::updateScreen);
    }
}

void CharacterBodyPanel_updateSliders(ScriptObject* self, MethodEnv*)
{
    using namespace editorpanels;
    const Panel p(self);
    Toplevel* t = p.t;
    const std::string dragged = textOf(t, orNull(p.slots.draggingWhichSlider()));
    const std::string section = p.section();
    const Slider* slider = nullptr;
    // Both the section and the name must match, so a name that does not belong to the present
    // section moves nothing.
    for (const Slider& s : kSliders)
        if (section == s.section && dragged == s.name)
            slider = &s;
    if (!slider)
        return;
    // The knob follows the pointer along the track.
    const Ref knob = p.knob(*slider);
    // The pointer is read in the slider clip's coordinates, the same space as the knob's x. Past
    // either end the knob stops there: 200 becomes 111 and -5 becomes 10.
    const double x
        = std::min(kTrackStart + kTrackLength, std::max(kTrackStart, p.art().at(slider->art).num("mouseX")));
    knob.put("x", x);
    const double share = (x - kTrackStart) / kTrackLength;
    // The knob's place sets the feature.
    const Ref record = p.record();
    if (slider->kind == Kind::HeadHeight) {
        // Picks the table entry nearest to the knob: with five entries and a share of 0.6, 0.6 * 4
        // = 2.4 rounds to index 2. Each table is measured by its own length, so tables of equal
        // length give entries with the same index.
        const auto entry = [&](const char* table) {
            const Ref list = p.table(table);
            return list[std::to_string(uint32_t(roundHalfUp(share * (list.num("length") - 1))))];
        };
        const Atom height = entry(gamelib::members::WorkerData::headHeights),
                   stretch = entry(gamelib::members::WorkerData::bodyStretches),
                   offset = entry(gamelib::members::WorkerData::neckOffsets);
        const auto same = [&](const char* field, Atom value) {
            return record.num(field) == t->core()->atomToNumber(value);
        };
        // All three values must match before the step is skipped. While the knob moves within one
        // step, the record, the face and the sound are left alone.
        if (same(gamelib::members::WorkerData::headHeight, height)
            && same(gamelib::members::WorkerData::bodyStretch, stretch)
            && same(gamelib::members::WorkerData::neckStretchOffset, offset))
            return;
        log(t,
            { p.text("Head Height: "), height, p.text(", Body Stretch: "), stretch, p.text(", Neck: "),
                offset });
        // The height goes through the record's adjustValue, while the stretch and the neck offset
        // that belong to it are written directly. The three are set together, since they describe
        // one step of the slider.
        record.call(gamelib::members::WorkerData::adjustValue,
            { p.text(gamelib::members::WorkerData::headHeight), height });
        record.put(gamelib::members::WorkerData::bodyStretch, stretch);
        record.put(gamelib::members::WorkerData::neckStretchOffset, offset);
    } else {
        const double low = p.limit(*slider, "_MIN"), high = p.limit(*slider, "_MAX");
        // Undoes the mirroring in knobPlace, so the left end of a reversed slider stands for the
        // high limit.
        const double along = slider->kind == Kind::Reversed ? 1 - share : share;
        // Rounding is applied to the distance from the lower limit. With limits -5 and 5 and a
        // share of 0.33, 3.3 becomes 3 and the value is -2. The results are whole numbers if the
        // lower limit is one.
        const double value = slider->kind == Kind::Plain ? along * (high - low) + low
                                                         : roundHalfUp(along * (high - low)) + low;
        if (record.num(slider->field) == value)
            return;
        record.call(gamelib::members::WorkerData::adjustValue, { p.text(slider->field), p.number(value) });
    }
    // Reached only when the record has changed, so holding a knob still does not redraw the face
    // on each update.
    p.editor().call(gamelib::members::CharacterEditorScreen::updateFace);
    p.call(gamelib::members::CharacterBodyPanel::playSliderSound, { p.number(x) });
}

void CharacterBodyPanel_playSliderSound(ScriptObject* self, double p_x, MethodEnv*)
{
    using namespace editorpanels;
    const Panel p(self);
    const double along = std::min(1.0, std::max(0.0, (p_x - kTrackStart) / kTrackLength));
    // The track is split into six parts, numbered 1 to 6. At x 10 the product is 0 and is raised
    // to 1; x 60.5 gives 3, x 61 gives 4 and x 111 gives 6.
    const double n = std::max(1.0, std::ceil(6 * along));
    // The sound plays when the knob enters another sixth of the track, not for each small
    // movement.
    if (n == p.slots.lastSliderSound())
        return;
    playSound(p.module(), "altclick" + std::to_string(int(n)) + ".wav");
    p.slots.setLastSliderSound(n);
}

double CharacterBodyPanel_getPaddingLeft(ScriptObject* self, MethodEnv*)
{
    return editorpanels::paddingLeft(self->toplevel());
}

double CharacterBodyPanel_getPaddingRight(ScriptObject*, MethodEnv*)
{
    return 0;
}

void CharacterBodyPanel_clickSlider(ScriptObject* self, MouseEventObject* p_event, MethodEnv*)
{
    using namespace editorpanels;
    const Panel p(self);
    Toplevel* t = p.t;
    // Zero is never a part's number, so the first change of a new drag makes a sound even in the
    // part where the last drag ended.
    p.slots.setLastSliderSound(0);
    // currentTarget is the object that the listener was added to. It is therefore the knob itself,
    // even when the press landed on something inside it, and can be compared with each slider's
    // knob.
    const Atom target = p_event ? game::get(t, p_event->toAtom(), "currentTarget") : kNullAtom;
    const std::string section = p.section();
    for (const Slider& s : kSliders)
        if (section == s.section && p.knob(s).me == target)
            p.slots.setDraggingWhichSlider(game::text(t, s.name));
    // The release listeners are on only while a drag lasts; releaseSlider takes them off again.
    listenRelease(p, true);
    playSound(p.module(), "buttonclick.wav");
}

void CharacterBodyPanel_releaseSlider(ScriptObject* self, EventObject*, MethodEnv*)
{
    using namespace editorpanels;
    const Panel p(self);
    listenRelease(p, false);
    // With the slot empty, updateScreen stops following the pointer. The record already holds the
    // last value, so nothing is left to store.
    p.slots.setDraggingWhichSlider(nullptr);
}

void CharacterBodyPanel_clickGender(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace editorpanels;
    const Panel p(self);
    // The editor changes the record first. The button's frame is then chosen from the record, so
    // the order of these two lines decides whether it shows the new gender.
    p.editor().call(gamelib::members::CharacterEditorScreen::changeGender);
    p.art().at("gender_btn").frame(p.male() ? 1 : 2);
    playSound(p.module(), "buttonclick.wav");
}

void CharacterBodyPanel_selectedItem(ScriptObject* self, EventObject* p_event, MethodEnv*)
{
    using namespace editorpanels;
    const Panel p(self);
    Toplevel* t = p.t;
    if (!p_event || !p.slots.editor())
        return;
    // In this event "value" is the name of the row's field and value2 is the choice, unlike the
    // clothes panel's event, where "value" is the chosen item.
    const Atom field = game::get(t, p_event->toAtom(), "value");
    const Atom text = game::get(t, p_event->toAtom(), gamelib::members::StringEvent::value2);
    log(t, { p.text("Selected Body Item: "), field, p.text(", "), text });
    // Filled by chosenValue, so that call must come before the name is passed on. For the
    // "eyeColor" row it comes back as the eyeStyle field.
    std::string stored;
    const Atom value = chosenValue(p, textOf(t, field), text, stored);
    p.editor().call(gamelib::members::CharacterEditorScreen::changeBodyValue, { p.text(stored), value });
}

// The setup methods are called by name from setupPanel with true and from destroy with false. Each
// fixes its section's name, but the sliders and the gender button go by the panel's body type, so
// the two must agree.
void CharacterBodyPanel_setupBodyPanel(ScriptObject* self, bool p_build, MethodEnv*)
{
    editorpanels::buildSection(self, "body", p_build);
}
void CharacterBodyPanel_setupEyesPanel(ScriptObject* self, bool p_build, MethodEnv*)
{
    editorpanels::buildSection(self, "eyes", p_build);
}
void CharacterBodyPanel_setupMouthPanel(ScriptObject* self, bool p_build, MethodEnv*)
{
    editorpanels::buildSection(self, "mouth", p_build);
}
void CharacterBodyPanel_setupColorPanel(ScriptObject* self, bool p_build, MethodEnv*)
{
    editorpanels::buildSection(self, "color", p_build);
}
void CharacterBodyPanel_setupHairPanel(ScriptObject* self, bool p_build, MethodEnv*)
{
    editorpanels::buildSection(self, "hair", p_build);
}
void CharacterBodyPanel_setupEyeStylePanel(ScriptObject* self, bool p_build, MethodEnv*)
{
    editorpanels::buildSection(self, "eyestyle", p_build);
}
// The glasses section is named "accd", the name the clothes panel also lists among its optional
// slots.
void CharacterBodyPanel_setupGlassesPanel(ScriptObject* self, bool p_build, MethodEnv*)
{
    editorpanels::buildSection(self, "accd", p_build);
}

} // namespace tvmplus
