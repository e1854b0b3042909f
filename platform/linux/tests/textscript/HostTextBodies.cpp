// platform/linux/tests/textscript/HostTextBodies.cpp: the body of the
// text-engine movie's document class (HostText.decl), written as its
// compiled code would run: classes are found by name in the running
// domain, every member is reached by its public name through the VM, and
// errors are caught as a script's catch clause catches them.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/hosttext/HostTextFormats.h"
#include "gen/hosttext/HosttextEntries.h"
#include "gen/platform/ContentElement.h"
#include "gen/platform/EastAsianJustifier.h"
#include "gen/platform/ElementFormat.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/FontDescription.h"
#include "gen/platform/FontLookup.h"
#include "gen/platform/GraphicElement.h"
#include "gen/platform/GroupElement.h"
#include "gen/platform/MouseEvent.h"
#include "gen/platform/SpaceJustifier.h"
#include "gen/platform/Sprite.h"
#include "gen/platform/TabStop.h"
#include "gen/platform/TextBlock.h"
#include "gen/platform/TextElement.h"
#include "gen/platform/TextJustifier.h"
#include "gen/platform/TextRotation.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace tvmplus {

namespace {

// One traced line: its words, joined by trace with blanks.
class Lines {
public:
    explicit Lines(BodyScope& s)
        : m_s(s)
    {
    }
    void operator()(std::initializer_list<Atom> words)
    {
        PackageFunctions::trace(m_s.toplevel(), words.begin(), uint32_t(words.size()));
    }
    // The error body threw, as "ClassName id", or "none".
    Atom caught(const std::function<void()>& body)
    {
        const Atom thrown = m_s.tryCatch(body);
        if (thrown == kUndefinedAtom)
            return m_s.atom("none");
        const std::string name = text(m_s.get(thrown, "name"));
        const int32_t id = m_s.get<int32_t>(thrown, "errorID");
        // A string of its own: interned texts keep the bytes they are given.
        return m_s.core()->newStringUTF8OrEmpty((name + " " + std::to_string(id)).c_str())->toAtom();
    }
    std::string text(Atom value)
    {
        String* s = m_s.to<String*>(value);
        return s ? std::string(StringUtf8Copy(s).c_str()) : "null";
    }

private:
    BodyScope& m_s;
};

// A tree of content elements: what it counts and reads, the checks that
// keep it a tree, and the group edits.
void traceContent(BodyScope& s, Lines& trace)
{
    Toplevel* top = s.toplevel();
    const Atom TextElement = platformlib::TextElement_class<ClassClosure>(top)->toAtom();
    const Atom GraphicElement = platformlib::GraphicElement_class<ClassClosure>(top)->toAtom();
    const Atom GroupElement = platformlib::GroupElement_class<ClassClosure>(top)->toAtom();
    const Atom ContentElement = platformlib::ContentElement_class<ClassClosure>(top)->toAtom();
    auto* vectorClass = static_cast<VectorClass*>(top->builtinClass(builtinlib::classes::Vector));
    auto elements = [&](std::initializer_list<Atom> members) {
        const Atom made
            = vectorClass->newTypedVector(platformlib::ContentElement_class<ClassClosure>(top), 0)->toAtom();
        for (Atom member : members)
            s.call(made, "push", { member });
        return made;
    };
    auto textElement = [&](const char* text) { return s.construct(TextElement, { s.atom(text) }); };
    // The children's texts, "*" for a graphic and "[n]" for a group of n.
    auto children = [&](Atom group) {
        std::string all;
        const int32_t count = s.get<int32_t>(group, "elementCount");
        for (int32_t i = 0; i < count; ++i) {
            const Atom element = s.call(group, "getElementAt", { s.atom(i) });
            const std::string kind = trace.text(s.atom(s.to<String*>(element)));
            if (kind == "[object GroupElement]")
                all += "[" + std::to_string(s.get<int32_t>(element, "elementCount")) + "]";
            else if (kind == "[object GraphicElement]")
                all += "*";
            else
                all += trace.text(s.get(element, "text"));
            all += i + 1 < count ? "," : "";
        }
        return s.core()->newStringUTF8OrEmpty(all.c_str())->toAtom();
    };

    trace({ s.atom("new ContentElement"), trace.caught([&] { s.construct(ContentElement); }) });
    const Atom graphic = s.construct(GraphicElement);
    const Atom cd = textElement("cd");
    const Atom mixed = s.construct(GroupElement, { elements({ textElement("ab"), graphic, cd }) });
    const Atom raw = s.get(mixed, "rawText");
    trace({ s.atom("group"), s.get(raw, "length"), s.call(raw, "charCodeAt", { s.atom(2) }),
        s.get(mixed, "text"), s.atom(s.call(mixed, "getElementAtCharIndex", { s.atom(2) }) == graphic),
        s.get(cd, "textBlockBeginIndex"), s.get(ContentElement, "GRAPHIC_ELEMENT") });
    trace({ s.atom("getElementAtCharIndex 5"),
        trace.caught([&] { s.call(mixed, "getElementAtCharIndex", { s.atom(5) }); }) });
    trace({ s.atom("setElements twice"),
        trace.caught([&] { s.call(mixed, "setElements", { elements({ graphic }) }); }) });
    trace({ s.atom("rotate0 under rotate90"), trace.caught([&] {
               s.set(mixed, "textRotation", "rotate90");
               s.set(cd, "textRotation", "rotate0");
           }) });

    const Atom five = s.construct(GroupElement,
        { elements(
            { textElement("1"), textElement("2"), textElement("3"), textElement("4"), textElement("5") }) });
    s.call(five, "groupElements", { s.atom(1), s.atom(3) });
    trace({ s.atom("groupElements 1 3"), children(five) });
    s.call(five, "ungroupElements", { s.atom(1) });
    trace({ s.atom("ungroupElements 1"), children(five) });
    const Atom merging
        = s.construct(GroupElement, { elements({ textElement("a"), textElement(""), textElement("b") }) });
    s.call(merging, "mergeTextElements", { s.atom(0), s.atom(3) });
    trace({ s.atom("mergeTextElements"), children(merging) });
    const Atom splitting = s.construct(GroupElement, { elements({ textElement("hello") }) });
    s.call(splitting, "splitTextElement", { s.atom(0), s.atom(2) });
    trace({ s.atom("splitTextElement"), children(splitting) });
}

// A block of three 30-pixel graphics (gold boxes 30 by 12 pixels) with a
// space after the first two, broken into 50-pixel lines (one graphic
// each, whatever the fonts' widths), each line added to the stage under
// the one before. The block and its last two lines are kept for the next
// frame (onFrame).
void traceBlock(BodyScope& s, Lines& trace, Atom stage)
{
    Toplevel* top = s.toplevel();
    const Atom TextElement = platformlib::TextElement_class<ClassClosure>(top)->toAtom();
    const Atom GraphicElement = platformlib::GraphicElement_class<ClassClosure>(top)->toAtom();
    const Atom GroupElement = platformlib::GroupElement_class<ClassClosure>(top)->toAtom();
    const Atom ElementFormat = platformlib::ElementFormat_class<ClassClosure>(top)->toAtom();
    const Atom TextBlock = platformlib::TextBlock_class<ClassClosure>(top)->toAtom();
    const Atom Sprite = platformlib::Sprite_class<ClassClosure>(top)->toAtom();

    auto* vectorClass = static_cast<VectorClass*>(top->builtinClass(builtinlib::classes::Vector));
    ScriptObject* children
        = vectorClass->newTypedVector(platformlib::ContentElement_class<ClassClosure>(top), 0);
    auto graphic = [&] {
        const Atom box = s.construct(Sprite);
        const Atom graphics = s.get(box, "graphics");
        s.call(graphics, "beginFill", { s.atom(0xFFCC00) });
        s.call(graphics, "drawRect", { s.atom(0.0), s.atom(0.0), s.atom(30.0), s.atom(12.0) });
        s.call(graphics, "endFill");
        return s.construct(GraphicElement, { box, s.atom(30.0), s.atom(12.0), s.construct(ElementFormat) });
    };
    for (Atom element : { graphic(), s.construct(TextElement, { s.atom(" "), s.construct(ElementFormat) }),
             graphic(), s.construct(TextElement, { s.atom(" "), s.construct(ElementFormat) }), graphic() })
        s.call(children->toAtom(), "push", { element });
    const Atom block = s.construct(TextBlock, { s.construct(GroupElement, { children->toAtom() }) });

    trace({ s.atom("block narrow"), s.call(block, "createTextLine", { kNullObjectAtom, s.atom(10.0) }),
        s.get(block, "textLineCreationResult") });
    Atom previous = kNullObjectAtom;
    for (int i = 1; i <= 4; ++i) {
        const Atom line = s.call(block, "createTextLine", { previous, s.atom(50.0) });
        const Atom result = s.get(block, "textLineCreationResult");
        if (atomIsNull(line)) {
            trace({ s.atom("block line"), s.atom(i), s.atom("null"), result });
            break;
        }
        trace({ s.atom("block line"), s.atom(i), result, s.get(line, "textBlockBeginIndex"),
            s.get(line, "rawTextLength"), s.get(line, "validity") });
        s.set(line, "y", s.atom(20.0 * i));
        s.call(stage, "addChild", { line });
        if (i == 2)
            s.set(stage, "middle", line);
        if (i == 3)
            s.set(stage, "last", line);
        previous = line;
    }
    s.set(stage, "block", block);
    trace({ s.atom("block lastLine index"), s.get(s.get(block, "lastLine"), "textBlockBeginIndex") });
    trace({ s.atom("block dump"), s.call(block, "dump") });
}

// A line of device-font text at (40, 30), black on the stage: its glyphs
// are drawn, not only its box. The word's event mirror hears the presses
// on it (onMirror).
void showWords(BodyScope& s, Atom stage)
{
    Toplevel* top = s.toplevel();
    const Atom TextElement = platformlib::TextElement_class<ClassClosure>(top)->toAtom();
    const Atom ElementFormat = platformlib::ElementFormat_class<ClassClosure>(top)->toAtom();
    const Atom TextBlock = platformlib::TextBlock_class<ClassClosure>(top)->toAtom();
    const Atom EventDispatcher = platformlib::EventDispatcher_class<ClassClosure>(top)->toAtom();
    const Atom format = s.construct(ElementFormat);
    s.set(format, "fontSize", s.atom(16.0));
    const Atom mirror = s.construct(EventDispatcher);
    s.call(mirror, "addEventListener", { s.atom("mouseDown"), s.get(stage, "onMirror") });
    const Atom block
        = s.construct(TextBlock, { s.construct(TextElement, { s.atom("Scoops"), format, mirror }) });
    const Atom line = s.call(block, "createTextLine", { kNullObjectAtom, s.atom(200.0) });
    s.set(line, "x", s.atom(40.0));
    s.set(line, "y", s.atom(30.0));
    s.call(stage, "addChild", { line });
}

// A line of the embedded font (the movie's "ParlourSans", DejaVu Sans
// whole) at 20 pixels (or size), unhinted, its pen at (x, y), in a
// rendering mode: "cff" for the advanced anti-aliased glyphs, "normal" for
// cached bitmaps (outlines past the bitmaps' largest size); turned by the
// block's lineRotation. Another font and lookup (the installed "DejaVu
// Sans" as a device font) make a line the platform's text renderer draws.
// Answers the line.
Atom showEmbeddedWord(BodyScope& s, Atom stage, const char* renderingMode, double x, double y,
    const char* lineRotation = "rotate0", const char* text = "Cone", double size = 20,
    const char* fontName = "ParlourSans", const char* fontLookup = "embeddedCFF")
{
    Toplevel* top = s.toplevel();
    const Atom TextElement = platformlib::TextElement_class<ClassClosure>(top)->toAtom();
    const Atom ElementFormat = platformlib::ElementFormat_class<ClassClosure>(top)->toAtom();
    const Atom FontDescription = platformlib::FontDescription_class<ClassClosure>(top)->toAtom();
    const Atom TextBlock = platformlib::TextBlock_class<ClassClosure>(top)->toAtom();
    const Atom description = s.construct(FontDescription,
        { s.atom(fontName), s.atom("normal"), s.atom("normal"), s.atom(fontLookup), s.atom(renderingMode),
            s.atom("none") });
    const Atom format = s.construct(ElementFormat, { description, s.atom(size) });
    const Atom block = s.construct(TextBlock, { s.construct(TextElement, { s.atom(text), format }) });
    s.set(block, "lineRotation", s.atom(lineRotation));
    const Atom line = s.call(block, "createTextLine", { kNullObjectAtom, s.atom(200.0) });
    s.set(line, "x", s.atom(x));
    s.set(line, "y", s.atom(y));
    s.call(stage, "addChild", { line });
    return line;
}

// "Dip" in device-font text standing on (4, y), added to the stage: with
// a 3D property (z 0: its surface is projected back where its 2D place
// puts it) the line draws through a 3D surface of its own. It traces the
// name its node was made with and its 2D matrix.
void showWordAt(BodyScope& s, Lines& trace, Atom stage, double y, bool threeD)
{
    Toplevel* top = s.toplevel();
    const Atom TextElement = platformlib::TextElement_class<ClassClosure>(top)->toAtom();
    const Atom ElementFormat = platformlib::ElementFormat_class<ClassClosure>(top)->toAtom();
    const Atom TextBlock = platformlib::TextBlock_class<ClassClosure>(top)->toAtom();
    const Atom format = s.construct(ElementFormat);
    s.set(format, "fontSize", s.atom(16.0));
    const Atom block = s.construct(TextBlock, { s.construct(TextElement, { s.atom("Dip"), format }) });
    const Atom line = s.call(block, "createTextLine", { kNullObjectAtom, s.atom(200.0) });
    s.set(line, "x", s.atom(4.0));
    s.set(line, "y", s.atom(y));
    if (threeD)
        s.set(line, "z", s.atom(0.0));
    s.call(stage, "addChild", { line });
    // A 3D object has no 2D matrix.
    trace({ s.atom("line name"), s.get(line, "name"), s.get(s.get(line, "transform"), "matrix") });
}

} // namespace

void HostTextFormats_construct(MovieClipObject* self, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Lines trace(s);
    Toplevel* top = s.toplevel();
    const Atom ElementFormat = platformlib::ElementFormat_class<ClassClosure>(top)->toAtom();
    const Atom FontDescription = platformlib::FontDescription_class<ClassClosure>(top)->toAtom();
    const Atom TextJustifier = platformlib::TextJustifier_class<ClassClosure>(top)->toAtom();
    const Atom SpaceJustifier = platformlib::SpaceJustifier_class<ClassClosure>(top)->toAtom();
    const Atom EastAsianJustifier = platformlib::EastAsianJustifier_class<ClassClosure>(top)->toAtom();
    const Atom TextRotation = platformlib::TextRotation_class<ClassClosure>(top)->toAtom();
    const Atom FontLookup = platformlib::FontLookup_class<ClassClosure>(top)->toAtom();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // A format of defaults, and the description it made itself.
    const Atom format = s.construct(ElementFormat);
    const Atom description = s.get(format, "fontDescription");
    trace({ s.atom("format"), s.get(description, "fontName"), s.get(description, "locked"),
        s.get(format, "locked"), s.get(format, "fontSize"), s.get(format, "alpha"),
        s.get(format, "textRotation"), s.get(format, "dominantBaseline"), s.get(format, "alignmentBaseline"),
        s.get(format, "kerning"), s.get(format, "ligatureLevel"), s.get(format, "locale") });

    // The setters' rules.
    trace({ s.atom("fontSize -1"), trace.caught([&] { s.set(format, "fontSize", -1.0); }),
        s.get(format, "fontSize") });
    trace({ s.atom("new fontSize -1"), trace.caught([&] {
               s.construct(ElementFormat, { kNullObjectAtom, s.atom(-1.0) });
           }) });
    s.set(format, "fontSize", nan);
    trace({ s.atom("fontSize NaN"), s.get(format, "fontSize") });
    for (double alpha : { 2.0, -0.5, nan }) {
        s.set(format, "alpha", alpha);
        trace({ s.atom("alpha"), s.atom(alpha), s.get(format, "alpha") });
    }
    s.set(format, "ligatureLevel", "uncommon");
    trace({ s.atom("ligatureLevel"), s.get(format, "ligatureLevel") });
    trace({ s.atom("dominantBaseline useDominantBaseline"),
        trace.caught([&] { s.set(format, "dominantBaseline", "useDominantBaseline"); }),
        s.get(format, "dominantBaseline") });
    trace({ s.atom("alignmentBaseline useDominantBaseline"),
        trace.caught([&] { s.set(format, "alignmentBaseline", "useDominantBaseline"); }),
        s.get(format, "alignmentBaseline") });
    trace({ s.atom("kerning null"), trace.caught([&] { s.set(format, "kerning", kNullObjectAtom); }),
        s.get(format, "kerning") });
    const Atom rotate90 = s.get(TextRotation, "ROTATE_90");
    s.set(format, "textRotation", rotate90);
    trace({ s.atom("textRotation"), rotate90, s.get(format, "textRotation") });

    // A locked format refuses changes; its clone takes them.
    const Atom locked = s.construct(ElementFormat, { kNullObjectAtom, s.atom(20.0) });
    s.set(locked, "locked", true);
    trace({ s.atom("locked fontSize 30"), trace.caught([&] { s.set(locked, "fontSize", 30.0); }),
        s.get(locked, "fontSize") });
    trace({ s.atom("locked unlock"), trace.caught([&] { s.set(locked, "locked", false); }),
        s.get(locked, "locked") });
    const Atom copy = s.call(locked, "clone");
    s.set(copy, "fontSize", 30.0);
    const Atom copyDescription = s.get(copy, "fontDescription");
    trace({ s.atom("clone"), s.get(copy, "locked"), s.get(copy, "fontSize"),
        s.atom(copyDescription != s.get(locked, "fontDescription")), s.get(copyDescription, "locked") });
    trace({ s.atom("description unlock"), trace.caught([&] { s.set(copyDescription, "locked", false); }) });

    // Compatibility and metrics of fonts.
    trace({ s.atom("isFontCompatible null"),
        s.call(
            FontDescription, "isFontCompatible", { kNullObjectAtom, s.atom("normal"), s.atom("normal") }) });
    trace({ s.atom("isFontCompatible heavy"), trace.caught([&] {
               s.call(FontDescription, "isFontCompatible",
                   { s.atom("Plain"), s.atom("heavy"), s.atom("normal") });
           }) });
    trace({ s.atom("isDeviceFontCompatible"),
        s.call(FontDescription, "isDeviceFontCompatible",
            { s.atom("DejaVu Sans"), s.atom("normal"), s.atom("normal") }),
        s.call(FontDescription, "isDeviceFontCompatible",
            { s.atom("DejaVu Sans"), s.atom("bold"), s.atom("italic") }) });
    const Atom sans = s.construct(FontDescription, { s.atom("DejaVu Sans") });
    for (double size : { 20.0, 40.0 }) {
        const Atom metrics = s.call(s.construct(ElementFormat, { sans, s.atom(size) }), "getFontMetrics");
        trace({ s.atom("metrics"), s.atom(size), s.get(metrics, "subscriptScale"),
            s.get(s.get(metrics, "emBox"), "height") });
    }
    trace({ s.atom("fontLookup embedded"),
        trace.caught([&] { s.set(s.construct(FontDescription), "fontLookup", "embedded"); }) });
    trace({ s.atom("FontLookup"), s.get(FontLookup, "DEVICE"), s.get(FontLookup, "EMBEDDED_CFF") });

    // The justifiers.
    for (const char* locale : { "ja-JP", "JA" }) {
        const Atom justifier = s.call(TextJustifier, "getJustifierForLocale", { s.atom(locale) });
        trace({ s.atom(locale), s.atom(s.to<String*>(justifier)), s.get(justifier, "lineJustification") });
    }
    trace({ s.atom("getJustifierForLocale e"),
        trace.caught([&] { s.call(TextJustifier, "getJustifierForLocale", { s.atom("e") }); }) });
    trace({ s.atom("new TextJustifier"), trace.caught([&] {
               s.construct(TextJustifier, { s.atom("en"), s.atom("unjustified") });
           }) });
    const Atom space = s.construct(SpaceJustifier);
    auto spacings = [&](const char* label, Atom justifier) {
        trace({ s.atom(label), s.get(justifier, "minimumSpacing"), s.get(justifier, "optimumSpacing"),
            s.get(justifier, "maximumSpacing") });
    };
    spacings("space", space);
    trace({ s.atom("minimumSpacing 1.2"), trace.caught([&] { s.set(space, "minimumSpacing", 1.2); }) });
    s.set(space, "maximumSpacing", 3.0);
    s.set(space, "optimumSpacing", 2.0);
    s.set(space, "minimumSpacing", 1.2);
    spacings("widened", space);
    spacings("space clone", s.call(space, "clone"));
    const Atom eastAsian = s.construct(EastAsianJustifier);
    s.set(eastAsian, "composeTrailingIdeographicSpaces", true);
    const Atom eastAsianCopy = s.call(eastAsian, "clone");
    trace({ s.atom("eastAsian clone"), s.get(eastAsianCopy, "locale"),
        s.get(eastAsianCopy, "justificationStyle"),
        s.get(eastAsianCopy, "composeTrailingIdeographicSpaces") });
    trace({ s.atom("new TextRotation"), s.atom(s.to<String*>(s.construct(TextRotation))) });

    const Atom TabStop = platformlib::TabStop_class<ClassClosure>(top)->toAtom();
    const Atom stop = s.construct(TabStop, { s.atom("decimal"), s.atom(96.0), s.atom(".") });
    trace({ s.atom("tabStop"), s.get(stop, "alignment"), s.get(stop, "position"),
        s.get(stop, "decimalAlignmentToken") });
    trace({ s.atom("tabStop position -1"), trace.caught([&] { s.set(stop, "position", -1.0); }),
        s.get(stop, "position") });

    traceContent(s, trace);
    traceBlock(s, trace, self->toAtom());
    showWords(s, self->toAtom());
    showEmbeddedWord(s, self->toAtom(), "cff", 50, 64);
    showEmbeddedWord(s, self->toAtom(), "normal", 50, 96);
    showEmbeddedWord(s, self->toAtom(), "cff", 110, 116, "rotate180");
    showWordAt(s, trace, self->toAtom(), 82, false);
    showWordAt(s, trace, self->toAtom(), 104, true);
    // A full stop at 110 pixels, past the cached bitmaps: its outline,
    // about (12, 120) to (23, 134). Its line's box reaches far above it:
    // it lies under every other line, so that their taps stay theirs.
    const Atom fullStop = showEmbeddedWord(s, self->toAtom(), "normal", 0, 134, "rotate0", ".", 110);
    // "Cone" in the installed DejaVu Sans, a device font, at 20 pixels on
    // (50, 160): the platform draws its glyphs.
    showEmbeddedWord(s, self->toAtom(), "normal", 50, 160, "rotate0", "Cone", 20, "DejaVu Sans", "device");
    s.call(self->toAtom(), "setChildIndex", { fullStop, s.atom(0) });
    s.call(self->toAtom(), "addEventListener", { s.atom("enterFrame"), s.get(self->toAtom(), "onFrame") });
}

// The first frame after the one that built the block: its middle line is
// laid out again 40 pixels wide in place, which puts its node back at the
// origin and leaves the last line invalid, out of the chain; the middle
// line is moved to (6, 44), the last one (faded, turned and given a child
// first) laid out again after it, which resets its node and leaves it only
// its graphic's holder, and the block dumped again.
void HostTextFormats_onFrame(MovieClipObject* self, EventObject*, MethodEnv* env)
{
    BodyScope s(env);
    Lines trace(s);
    const Atom stage = self->toAtom();
    const int32_t frames = s.get<int32_t>(stage, "frames") + 1;
    s.set(stage, "frames", s.atom(frames));
    if (frames != 1)
        return;
    const Atom block = s.get(stage, "block");
    const Atom middle = s.get(stage, "middle");
    const Atom last = s.get(stage, "last");
    const Atom line
        = s.call(block, "recreateTextLine", { middle, s.get(middle, "previousLine"), s.atom(40.0) });
    trace({ s.atom("block recreate middle"), s.atom(line == middle), s.get(block, "textLineCreationResult"),
        s.get(line, "textBlockBeginIndex"), s.get(line, "rawTextLength"), s.get(line, "specifiedWidth"),
        s.get(line, "x"), s.get(line, "validity"), s.get(line, "nextLine"), s.get(last, "validity") });
    s.set(line, "x", s.atom(6.0));
    s.set(line, "y", s.atom(44.0));
    s.set(last, "alpha", s.atom(0.5));
    s.set(last, "rotation", s.atom(30.0));
    s.call(
        last, "addChild", { s.construct(platformlib::Sprite_class<ClassClosure>(s.toplevel())->toAtom()) });
    const Atom again = s.call(block, "recreateTextLine", { last, line, s.atom(50.0) });
    trace({ s.atom("block recreate last"), s.atom(again == last), s.get(block, "textLineCreationResult"),
        s.get(again, "textBlockBeginIndex"), s.get(again, "rawTextLength"), s.get(again, "validity"),
        s.atom(s.get(line, "nextLine") == again) });
    trace({ s.atom("block recreate last node"), s.get(again, "alpha"), s.get(again, "rotation"),
        s.get(again, "y"), s.get(again, "numChildren") });
    s.set(again, "y", s.atom(60.0));
    trace({ s.atom("block dump"), s.call(block, "dump") });
}

// A press on the mirrored word, as its mirror hears it: the line's own
// event, at the point in the line.
void HostTextFormats_onMirror(MovieClipObject* self, MouseEventObject* p_e, MethodEnv* env)
{
    BodyScope s(env);
    Lines trace(s);
    const Atom e = p_e->toAtom();
    trace({ s.atom("mirror"), s.get(e, "type"), s.get(e, "localX"), s.get(e, "localY"),
        s.atom(s.to<String*>(s.get(e, "target"))), s.atom(s.get(e, "currentTarget") != self->toAtom()) });
}

} // namespace tvmplus
