// text/engine/natives/tests/ContentElementsTest.cpp: the elements of a text
// block's content through the booted platform library, as script reaches
// them: what each kind counts and reads, the checks that keep a tree well
// formed, the group edits and the graphic's holder.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/ContentElement.h"
#include "gen/platform/GroupElement.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/TextElement.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/ContainerObject.h"
#include "player/display/natives/tests/RaisedError.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "text/engine/natives/ElementFormatObject.h"
#include "text/engine/natives/GraphicElementObject.h"
#include "text/engine/natives/GroupElementObject.h"

#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

using platformlib::ContentElementDispatch;
using platformlib::GroupElementDispatch;
using platformlib::TextElementDispatch;
namespace classes = platformlib::classes;

// Fixture for the tests below. Properties are read and written by public name, while methods go
// through generated dispatch ids. Objects built by make and vector are pushed into one vector, so
// a test can hold their atoms in plain locals.
class ContentElementsTest : public RaisingFixture {
protected:
    ContentElementsTest()
        : frame(core(), toplevel->codeContext())
    {
    }

    // Constructs an instance the way script's new does. Slot 0 of the argument array carries the
    // class and the real arguments follow it, so a TextElement made from one string passes two
    // atoms but a count of 1.
    Atom make(uint32_t classNumber, std::vector<Atom> args = {})
    {
        ClassClosure* type = platformClass(int32_t(classNumber));
        args.insert(args.begin(), type->toAtom());
        return kept(type->construct(int32_t(args.size() - 1), args.data()));
    }
    // Everything a test makes stays alive through one held vector.
    Atom kept(Atom made)
    {
        // The vector is created on the first object a test makes. Its element type is Object, so
        // elements, formats, sprites and other vectors all fit in it.
        if (!m_kept) {
            auto* vectorClass
                = static_cast<VectorClass*>(toplevel->builtinClass(builtinlib::classes::Vector));
            m_kept = hold(static_cast<ObjectVectorObject*>(
                vectorClass->newTypedVector(toplevel->builtinClass(builtinlib::classes::Object), 0)));
        }
        m_kept->push(&made, 1);
        return made;
    }
    int32_t integer(Atom value) { return int32_t(core()->atomToNumber(value)); }
    Atom textElement(const char* value) { return make(classes::TextElement, { str(value)->toAtom() }); }
    Atom graphicElement() { return make(classes::GraphicElement); }
    // A Vector.<ContentElement> of the given elements.
    Atom vector(std::initializer_list<Atom> elements)
    {
        // Typed as ContentElement because group constructors and setElements are handed this
        // vector. Entries are pushed as given, so a test can include a null or a duplicate to
        // provoke a refusal.
        auto* vectorClass = static_cast<VectorClass*>(toplevel->builtinClass(builtinlib::classes::Vector));
        auto* made = static_cast<ObjectVectorObject*>(
            vectorClass->newTypedVector(platformClass(classes::ContentElement), 0));
        for (Atom element : elements)
            made->push(&element, 1);
        return kept(made->toAtom());
    }
    Atom group(std::initializer_list<Atom> elements)
    {
        // The children are attached by the GroupElement constructor itself, so an element already
        // in another group can't be passed here.
        return make(classes::GroupElement, { vector(elements) });
    }
    // Also works on a class atom, which is how the static GRAPHIC_ELEMENT is read.
    Atom get(Atom object, const char* name) { return toplevel->getPublicProperty(object, str(name)); }
    void set(Atom object, const char* name, Atom value)
    {
        toplevel->setPublicProperty(object, str(name), value);
    }
    template <class... Args> Atom call(Atom object, uint32_t dispatchId, Args... args)
    {
        return callByDispatchId(toplevel, atomPointer<ScriptObject>(object), dispatchId, args...);
    }
    static std::u16string text16(Atom value)
    {
        // The value must be a real string, as null is not checked. The units belong to the local
        // copy, so they are copied into the result before it goes out of scope.
        const StringUtf16Copy copy(atomPointer<String>(value));
        return std::u16string(copy.units(), copy.length());
    }
    // Null and undefined both print as "null", which keeps a missing text distinct from an empty
    // one in a failure message.
    static std::string shown(Atom value) { return atomIsNullOrUndefined(value) ? "null" : text(value); }
    int32_t count(Atom group) { return integer(get(group, "elementCount")); }
    Atom at(Atom group, int32_t index)
    {
        return call(group, GroupElementDispatch::getElementAt, intToAtom(index));
    }
    // The texts of a group's children, with "*" for a graphic and "[...]"
    // around a group.
    std::string children(Atom group)
    {
        // Recurses through nested groups, so a group of "1", a group of "2" and "3", and a graphic
        // reads "1 [2 3] *". An empty text adds nothing but its separator, and a text element
        // whose text is null prints like a null child.
        std::string all;
        for (int32_t i = 0; i < count(group); ++i) {
            const Atom element = at(group, i);
            if (atomIsNull(element))
                all += "null";
            else if (dynamic_cast<GroupElementObject*>(atomPointer<ScriptObject>(element)))
                all += "[" + children(element) + "]";
            else if (dynamic_cast<GraphicElementObject*>(atomPointer<ScriptObject>(element)))
                all += "*";
            else
                all += shown(get(element, "text"));
            all += i + 1 < count(group) ? " " : "";
        }
        return all;
    }

    CodeContextFrameGuard frame;
    ObjectVectorObject* m_kept = nullptr;
};

TEST_F(ContentElementsTest, EachKindCountsAndReadsItsCharacters)
{
    std::string message;
    // ContentElement is abstract for script: constructing it directly raises, and raised returns
    // the error number while filling in the message.
    EXPECT_EQ(raised([&] { make(classes::ContentElement); }, &message), 2012);
    EXPECT_EQ(message, "Error #2012: ContentElement class cannot be instantiated.");

    // Without arguments the text is null rather than "", and userData is undefined rather than
    // null.
    const Atom empty = make(classes::TextElement);
    EXPECT_EQ(shown(get(empty, "text")), "null");
    EXPECT_EQ(shown(get(empty, "rawText")), "null");
    EXPECT_EQ(get(empty, "userData"), kUndefinedAtom);
    EXPECT_EQ(shown(get(empty, "textRotation")), "rotate0");

    const Atom graphic = graphicElement();
    // A graphic counts as one character in rawText, the unit GRAPHIC_ELEMENT names, but adds
    // nothing to text.
    const std::u16string raw = text16(get(graphic, "rawText"));
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0], 65007);
    EXPECT_EQ(shown(get(graphic, "text")), "");
    EXPECT_EQ(integer(get(platformClass(classes::ContentElement)->toAtom(), "GRAPHIC_ELEMENT")), 65007);
    EXPECT_EQ(core()->atomToNumber(get(graphic, "elementWidth")), 15);

    const Atom ab = textElement("ab");
    const Atom cd = textElement("cd");
    // Character positions run across the children: "ab" covers 0 and 1, the graphic 2, and "cd" 3
    // and 4.
    const Atom mixed = group({ ab, graphic, cd });
    const std::u16string mixedRaw = text16(get(mixed, "rawText"));
    EXPECT_EQ(mixedRaw, std::u16string(u"ab") + char16_t(65007) + u"cd");
    EXPECT_EQ(shown(get(mixed, "text")), "abcd");
    EXPECT_EQ(call(mixed, GroupElementDispatch::getElementAtCharIndex, intToAtom(2)), graphic);
    EXPECT_EQ(call(mixed, GroupElementDispatch::getElementAtCharIndex, intToAtom(3)), cd);
    // This index counts children, not characters: cd is child 2 although its text begins at
    // character 3.
    EXPECT_EQ(call(mixed, GroupElementDispatch::getElementIndex, cd), intToAtom(2));
    EXPECT_EQ(get(cd, "groupElement"), mixed);
    // With five characters the valid indices are 0 to 4, so 5 is just past the end and -1 just
    // before the start.
    for (int32_t index : { 5, -1 })
        EXPECT_EQ(
            raised([&] { call(mixed, GroupElementDispatch::getElementAtCharIndex, intToAtom(index)); }), 2006)
            << index;
    // In no block, inside a group or not.
    EXPECT_EQ(get(cd, "textBlockBeginIndex"), intToAtom(-1));
    EXPECT_EQ(get(mixed, "textBlockBeginIndex"), intToAtom(-1));

    // An empty group reads null; one with children starts from "".
    const Atom none = make(classes::GroupElement);
    EXPECT_EQ(shown(get(none, "rawText")), "null");
    // The child's own text is null, yet the group reads "" because a null child text adds nothing
    // to the string.
    EXPECT_EQ(shown(get(group({ make(classes::TextElement) }), "text")), "");
}

TEST_F(ContentElementsTest, SetElementsTakesOnlyFreeElementsOnce)
{
    const Atom a = textElement("a");
    const Atom b = textElement("b");
    const Atom outer = group({ a });
    const Atom inner = group({ b });
    const Atom free = textElement("free");
    // Nests outer one level deeper, so that handing top to outer would close a cycle.
    const Atom top = group({ outer });
    struct Case {
        const char* name;
        Atom elements;
    } const refused[] = {
        { "an element twice", vector({ free, free }) },
        { "the group itself", vector({ inner }) },
        { "another group's element", vector({ a }) },
        { "a null entry", vector({ free, kNullObjectAtom }) },
        { "its own elements again", vector({ b }) },
        { "a group above it", vector({ top }) },
    };
    // A refusal must change nothing, since every row runs against the same groups. In the row with
    // a null entry, free is valid and comes first, yet it must not stay attached.
    for (const Case& c : refused) {
        // Only the cycle row targets outer, because top is an ancestor of outer and not of inner.
        const Atom target = std::string(c.name) == "a group above it" ? outer : inner;
        EXPECT_EQ(raised([&] { call(target, GroupElementDispatch::setElements, c.elements); }), 2004)
            << c.name;
        EXPECT_EQ(children(inner), "b") << c.name;
    }
    EXPECT_TRUE(atomIsNullOrUndefined(get(free, "groupElement")));

    // An empty vector and null differ: the empty vector leaves the children as they were, while
    // null empties the group.
    call(inner, GroupElementDispatch::setElements, vector({}));
    EXPECT_EQ(children(inner), "b");
    call(inner, GroupElementDispatch::setElements, kNullObjectAtom);
    EXPECT_EQ(count(inner), 0);
    // What was attached stays attached.
    EXPECT_EQ(get(b, "groupElement"), inner);
}

TEST_F(ContentElementsTest, GroupEditsRearrangeTheChildren)
{
    const Atom five
        = group({ textElement("1"), textElement("2"), textElement("3"), textElement("4"), textElement("5") });
    // The end index is exclusive, so 1 to 3 takes children 1 and 2. The new group is returned and
    // takes their place at index 1.
    const Atom made = call(five, GroupElementDispatch::groupElements, intToAtom(1), intToAtom(3));
    EXPECT_EQ(children(five), "1 [2 3] 4 5");
    EXPECT_EQ(at(five, 1), made);
    EXPECT_EQ(get(at(made, 0), "groupElement"), made);
    // The children return to the position the group held and point to the outer group again, while
    // the dissolved group is left without a parent.
    call(five, GroupElementDispatch::ungroupElements, intToAtom(1));
    EXPECT_EQ(children(five), "1 2 3 4 5");
    EXPECT_EQ(get(at(five, 2), "groupElement"), five);
    EXPECT_TRUE(atomIsNullOrUndefined(get(made, "groupElement")));
    // Child 0 is a text element, so there is no group to dissolve.
    EXPECT_EQ(raised([&] { call(five, GroupElementDispatch::ungroupElements, intToAtom(0)); }), 2004);

    const Atom merging = group({ textElement("a"), textElement(""), textElement("b"), graphicElement() });
    const Atom first = at(merging, 0);
    // The first element of the range receives the joined text and is returned, so references to it
    // stay valid. The three texts become one child and the graphic moves from index 3 to 1.
    EXPECT_EQ(call(merging, GroupElementDispatch::mergeTextElements, intToAtom(0), intToAtom(3)), first);
    EXPECT_EQ(children(merging), "ab *");
    // Since the merge, index 1 holds the graphic, so the range 0 to 2 is no longer all text and is
    // refused without a change.
    EXPECT_EQ(
        raised([&] { call(merging, GroupElementDispatch::mergeTextElements, intToAtom(0), intToAtom(2)); }),
        2004);
    EXPECT_EQ(children(merging), "ab *");

    const Atom hello = textElement("hello");
    const Atom splitting = group({ textElement("x"), hello });
    // The first argument is the child's index and the second a character position in its text. The
    // call returns the element that was split, not a newly made one.
    EXPECT_EQ(call(splitting, GroupElementDispatch::splitTextElement, intToAtom(1), intToAtom(2)), hello);
    EXPECT_EQ(children(splitting), "x he llo");
    EXPECT_EQ(get(at(splitting, 1), "groupElement"), splitting);

    const Atom replacing = group({ textElement("p"), textElement("q"), textElement("r") });
    // Replaces the range 1 to 2, which is just "q", with two elements, so the group grows from
    // three children to four. The removed ones come back in a vector.
    const Atom removed = call(replacing, GroupElementDispatch::replaceElements, intToAtom(1), intToAtom(2),
        vector({ textElement("s"), textElement("t") }));
    EXPECT_EQ(children(replacing), "p s t r");
    EXPECT_EQ(integer(get(removed, "length")), 1);

    // For the split, begin is a child index and end a character position. The group has four
    // children here, so 4 is already out of range as a beginning, and "p" has one character, so
    // splitting at 1 is refused too.
    struct Case {
        const char* name;
        uint32_t dispatchId;
        int32_t begin, end;
    } const outOfRange[] = {
        { "merge backwards", GroupElementDispatch::mergeTextElements, 2, 1 },
        { "group beyond", GroupElementDispatch::groupElements, 4, 4 },
        { "split beyond the text", GroupElementDispatch::splitTextElement, 0, 1 },
    };
    for (const Case& c : outOfRange)
        EXPECT_EQ(raised([&] { call(replacing, c.dispatchId, intToAtom(c.begin), intToAtom(c.end)); }), 2006)
            << c.name;
    // Kept out of the table because this method takes a third argument. A reversed range is
    // refused even when the replacement is null.
    EXPECT_EQ(raised([&] {
        call(replacing, GroupElementDispatch::replaceElements, intToAtom(2), intToAtom(1), kNullObjectAtom);
    }),
        2006);
    EXPECT_EQ(children(replacing), "p s t r");
}

TEST_F(ContentElementsTest, RotationsAndTextEditsFollowTheirRules)
{
    const Atom inside = textElement("a");
    const Atom rotated = group({ inside });
    set(rotated, "textRotation", str("rotate90")->toAtom());
    EXPECT_EQ(shown(get(rotated, "textRotation")), "rotate90");
    // While its group is rotated, a child can't have its own rotation set, not even to rotate0.
    EXPECT_EQ(raised([&] { set(inside, "textRotation", str("rotate0")->toAtom()); }), 2004);

    const Atom free = textElement("b");
    // An unaccepted name and a null raise different errors, 2008 and 2007.
    EXPECT_EQ(raised([&] { set(free, "textRotation", str("auto")->toAtom()); }), 2008);
    EXPECT_EQ(raised([&] { set(free, "textRotation", kNullObjectAtom); }), 2007);
    set(free, "textRotation", str("rotate270")->toAtom());
    // Rotated text neither joins a rotated group nor lets its group turn.
    EXPECT_EQ(raised([&] { call(rotated, GroupElementDispatch::setElements, vector({ free })); }), 2004);
    // An unrotated group does accept a rotated child, but from then on the group itself can't be
    // rotated.
    const Atom holder = group({ free });
    EXPECT_EQ(raised([&] { set(holder, "textRotation", str("rotate180")->toAtom()); }), 2004);

    // The end is exclusive: replacing 1 to 4 of "hello" drops "ell" and gives "hEYo". Equal
    // indices insert, so 5 to 5 appends, and a null text accepts 0 to 0 as if it were empty.
    struct Case {
        const char* before;
        int32_t begin, end;
        const char* inserted;
        const char* after;
    } const edits[] = { { nullptr, 0, 0, "x", "x" }, { "hello", 2, 2, "", "hello" },
        { "hello", 1, 4, "EY", "hEYo" }, { "hello", 5, 5, "!", "hello!" } };
    for (const Case& c : edits) {
        const Atom element = c.before ? textElement(c.before) : make(classes::TextElement);
        call(element, TextElementDispatch::replaceText, intToAtom(c.begin), intToAtom(c.end),
            str(c.inserted)->toAtom());
        EXPECT_EQ(shown(get(element, "text")), c.after) << c.after;
    }
    // The end may equal the length but not pass it: "abc" allows up to 3, and a null text, as the
    // next check shows, only 0.
    EXPECT_EQ(raised([&] {
        call(textElement("abc"), TextElementDispatch::replaceText, intToAtom(0), intToAtom(4),
            kNullObjectAtom);
    }),
        2006);
    EXPECT_EQ(raised([&] {
        call(make(classes::TextElement), TextElementDispatch::replaceText, intToAtom(0), intToAtom(1),
            kNullObjectAtom);
    }),
        2006);

    // A format given to an element is locked for good.
    const Atom format = make(classes::ElementFormat);
    // The element itself is not needed afterwards; constructing it with the format is what sets
    // the lock.
    make(classes::TextElement, { kNullObjectAtom, format });
    EXPECT_EQ(get(format, "locked"), kTrueAtom);
}

TEST_F(ContentElementsTest, TheHolderShowsTheGraphicAndIsPlacedByTheLine)
{
    const Atom first = make(classes::Sprite);
    const Atom second = make(classes::Sprite);
    const Atom graphic = make(classes::GraphicElement, { first, core()->doubleToAtom(20) });
    auto* element = static_cast<GraphicElementObject*>(atomPointer<ScriptObject>(graphic));
    // The holder is a container that stays the same while the graphic is exchanged, so this
    // pointer serves for the whole test.
    auto* holder = static_cast<ContainerObject*>(element->graphicHolder());
    EXPECT_EQ(holder->getNumChildren(), 1);
    set(graphic, "graphic", second);
    // Setting a new graphic takes the old one out, so the count stays 1 rather than growing to 2.
    EXPECT_EQ(holder->getNumChildren(), 1);
    EXPECT_EQ(holder->getChildAt(0)->toAtom(), second);
    // An old graphic moved elsewhere stays where it went.
    const Atom elsewhere = make(classes::Sprite);
    // Adding second to another container takes it out of the holder, as a display object has one
    // parent. The next set must therefore not remove it from its new parent.
    call(elsewhere, platformlib::DisplayObjectContainerDispatch::addChild, second);
    set(graphic, "graphic", first);
    EXPECT_EQ(holder->getNumChildren(), 1);
    EXPECT_EQ(static_cast<ContainerObject*>(atomPointer<ScriptObject>(elsewhere))->getNumChildren(), 1);

    set(graphic, "textRotation", str("rotate90")->toAtom());
    // The first two arguments are in units of 1/2048 pixel: 6144 / 2048 gives x = 3 and 1024 /
    // 2048 gives y = 0.5. The last one becomes the holder's alpha.
    element->placeGraphic(2048 * 3, 1024, 3, 0.5);
    EXPECT_EQ(holder->getX(), 3);
    EXPECT_EQ(holder->getY(), 0.5);
    EXPECT_EQ(holder->getRotation(), 180); // a quarter turn of the line's and one of its own
    EXPECT_EQ(holder->getAlpha(), 0.5);
}

} // namespace
} // namespace tvmplus::player_vm_test
