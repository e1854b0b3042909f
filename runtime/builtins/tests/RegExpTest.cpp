// runtime/builtins/tests/RegExpTest.cpp: RegExp objects in a booted
// library: construction and flags, exec and its result, and the operations
// String hands RegExp patterns to (match, search, replace, split).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gen/builtin/RegExp.h"
#include "gen/builtin/String.h"
#include "gen/builtin/TypeError.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/builtins/tests/RecordingFunction.h"

namespace tvmplus::regexp_test {
namespace {

using prototype_test::Outcome;
using prototype_test::PrototypeFixture;
using recording_function::RecordingFunction;

// Each test boots the library through PrototypeFixture and then drives RegExpObject directly: re()
// builds an expression through the class's construct, and exec, match, search, replace and split
// are called on the object that comes back. Results are atoms or Strings, which elements, text and
// textOf turn into plain texts for comparison. An expression keeps its lastIndex from one call to
// the next, so where a test uses one object several times, the order of the calls is part of what
// it checks. The constant is the error id expected when flags are passed along with a RegExp.
constexpr int32_t kFlagsWithRegExp = 1100;

class RegExpTest : public PrototypeFixture {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp only returns from that function, so the check that
        // follows is what keeps this one from using a toplevel that was not set up.
        PrototypeFixture::SetUp();
        if (HasFatalFailure())
            return;
        regExpClass = builtinlib::RegExp_class(toplevel());
        stringClass = builtinlib::String_class(toplevel());
        ASSERT_NE(regExpClass, nullptr);
    }

    // function.call(receiver, args...).
    Outcome callAtom(Atom function, Atom receiver, std::vector<Atom> args = {})
    {
        return PrototypeFixture::call(atomPointer<ScriptObject>(function), receiver, std::move(args));
    }
    // new RegExp(pattern[, flags]).
    RegExpObject* re(const char* pattern, const char* flags = nullptr)
    {
        // Slot 0 is the receiver and is not counted in argc. A null flags gives argc 1, so the
        // third slot is not passed; flags of "" gives argc 2, which is a different case for the
        // constructor.
        Atom argv[3] = { kNullObjectAtom, utf8(pattern), flags ? utf8(flags) : kUndefinedAtom };
        return regExpClass->asRegExp(regExpClass->construct(flags ? 2 : 1, argv));
    }
    Atom utf8(const char* text)
    {
        // The length comes from strlen, in bytes, so text ends at its first NUL. Non-ASCII
        // subjects must be written as UTF-8 bytes.
        return core()
            ->newStringUTF8(reinterpret_cast<const uint8_t*>(text), int32_t(std::strlen(text)))
            ->toAtom();
    }
    String* s(const char* text) { return String::fromAtom(utf8(text)); }
    std::vector<std::string> elements(Atom array)
    {
        // The marker makes a null result differ from an empty Array, which gives no elements at
        // all.
        if (!atomIsObject(array))
            return { "<not an Array>" };
        std::vector<std::string> out;
        ScriptObject* a = atomPointer<ScriptObject>(array);
        for (uint32_t i = 0; i < a->getLengthProperty(); ++i) {
            const Atom e = a->getUintProperty(i);
            // An undefined element gets its own marker, so that it cannot be confused with a group
            // that matched the text "undefined".
            out.push_back(e == kUndefinedAtom ? "<undefined>" : text(core()->atomToString(e)->toAtom()));
        }
        return out;
    }
    FunctionObject* modelFunction()
    {
        // A function of the booted library, here String.prototype.concat, for RecordingFunction to
        // be constructed from.
        ScriptObject* proto = stringClass->prototypePtr();
        return static_cast<FunctionObject*>(atomPointer<ScriptObject>(proto->getAtomProperty(str("concat"))));
    }

    RegExpClass* regExpClass = nullptr;
    StringClass* stringClass = nullptr;
};

TEST_F(RegExpTest, FlagsComeFromTheFlagsStringOrTheSourcesSlashes)
{
    // No flags argument is passed, so g and i are read from the text after the second slash, yet
    // that text stays part of the pattern. The first subject below lacks "/gi" and fails; the
    // second has "/GI" and matches because of i.
    RegExpObject* fromSource = re("a/b/gi");
    EXPECT_TRUE(fromSource->getGlobal());
    EXPECT_TRUE(fromSource->getIgnoreCase());
    EXPECT_FALSE(fromSource->getMultiline());
    EXPECT_EQ(textOf(fromSource->getSource()), "a/b/gi") << "the source is never rewritten";
    EXPECT_EQ(fromSource->exec(s("xa/B/y")), kNullObjectAtom) << "the whole text is the pattern";
    EXPECT_NE(fromSource->exec(s("xA/b/GIy")), kNullObjectAtom);

    // The pattern text is a\/b/g, which has one unescaped slash only, so its g is not taken as a
    // flag.
    EXPECT_FALSE(re("a\\/b/g")->getGlobal()) << "an escaped slash does not count";
    EXPECT_FALSE(re("/x/g", "")->getGlobal()) << "with a flags String the slashes are pattern text";
    // The unknown letter q is passed over without an error, and the known letters around it still
    // count.
    RegExpObject* all = re("x", "msxgq");
    EXPECT_TRUE(all->getMultiline() && all->getDotall() && all->getExtended() && all->getGlobal());
    EXPECT_FALSE(all->getIgnoreCase());
    EXPECT_FALSE(re("x", "s")->getMultiline()) << "multiline only with m";

    // The prototype is itself a receiver toString accepts, and its empty source prints as (?:),
    // since // would read as a comment.
    const Outcome printed = callAtom(
        regExpClass->prototypePtr()->getAtomProperty(str("toString")), regExpClass->prototypePtr()->toAtom());
    EXPECT_EQ(text(printed.value), "/(?:)/");
    EXPECT_EQ(text(callAtom(
                  regExpClass->prototypePtr()->getAtomProperty(str("toString")), re("a", "gimsx")->toAtom())
                       .value),
        "/a/gimsx");
}

TEST_F(RegExpTest, ConstructionFromAnotherRegExp)
{
    RegExpObject* original = re("a+", "g");
    // A lastIndex other than 0 on the original shows that the copy starts at 0 while it takes over
    // the program and the g flag.
    original->setLastIndex(3);
    Atom copyArgs[2] = { kNullObjectAtom, original->toAtom() };
    RegExpObject* copy = regExpClass->asRegExp(regExpClass->construct(1, copyArgs));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->holder(), original->holder()) << "one program, shared";
    EXPECT_EQ(copy->getLastIndex(), 0);
    EXPECT_TRUE(copy->getGlobal());

    EXPECT_EQ(regExpClass->call(1, copyArgs), original->toAtom()) << "RegExp(re) is re";
    // Flags that are undefined count as not given, even though argc is 2, so the call still hands
    // back the same object.
    Atom withUndefined[3] = { kNullObjectAtom, original->toAtom(), kUndefinedAtom };
    EXPECT_EQ(regExpClass->call(2, withUndefined), original->toAtom());

    // The flags equal those the original already has; passing them at all is what is refused.
    Atom withFlags[3] = { kNullObjectAtom, original->toAtom(), str("g") };
    try {
        regExpClass->construct(2, withFlags);
        ADD_FAILURE() << "flags with a RegExp are refused";
    } catch (const ScriptException& e) {
        EXPECT_EQ(library_boot_test::errorIdOf(e), kFlagsWithRegExp);
        auto* error = dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(e.atom()));
        ASSERT_NE(error, nullptr);
        // Comparing traits requires the error to be a TypeError itself and not merely some
        // ErrorObject.
        EXPECT_EQ(error->vtable()->traits(),
            builtinlib::TypeError_class<ClassClosure>(toplevel())->ivtable()->traits());
    }
}

TEST_F(RegExpTest, ARejectedPatternNeverMatchesAndRaisesNothing)
{
    // The unclosed group makes the pattern invalid, but construction still yields an object. Each
    // operation then behaves as if nothing matched, even on subjects that contain the pattern's
    // own text.
    RegExpObject* bad = re("a(", "g");
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->exec(s("a(")), kNullObjectAtom);
    EXPECT_EQ(bad->search(s("a(")), -1);
    EXPECT_EQ(text(bad->replaceWithString(s("a(b"), s("-"))), "a(b");
    EXPECT_EQ(elements(bad->split(s("a(b"), 0xFFFFFFFF)), (std::vector<std::string> { "a(b" }));
    // The result is an empty Array and not null, for which elements would return its marker.
    EXPECT_EQ(elements(bad->match(s("a("))), (std::vector<std::string> {}));
}

TEST_F(RegExpTest, ExecResultAndLastIndex)
{
    RegExpObject* groups = re("(a)|(b)");
    // The second alternative matches at index 1. Element 0 is the whole match, group 1 took no
    // part and is undefined, and group 2 is "b".
    const Atom result = groups->exec(s("xb"));
    EXPECT_EQ(elements(result), (std::vector<std::string> { "b", "<undefined>", "b" }));
    ScriptObject* array = atomPointer<ScriptObject>(result);
    EXPECT_EQ(array->getAtomProperty(str("index")), intToAtom(1));
    EXPECT_EQ(text(array->getAtomProperty(str("input"))), "xb");

    RegExpObject* named = re("(?P<first>a)|(?P<second>b)");
    const Atom namedResult = named->exec(s("b"));
    ASSERT_TRUE(atomIsObject(namedResult));
    EXPECT_EQ(text(atomPointer<ScriptObject>(namedResult)->getAtomProperty(str("first"))), "")
        << "a group that took no part is the empty String here";
    EXPECT_EQ(text(atomPointer<ScriptObject>(namedResult)->getAtomProperty(str("second"))), "b");

    RegExpObject* global = re("o", "g");
    // The first o is at index 1, so lastIndex becomes 2, the end of the match.
    EXPECT_NE(global->exec(s("foo")), kNullObjectAtom);
    EXPECT_EQ(global->getLastIndex(), 2);
    // The subject has length 3, so a start at 4 fails at once, and the failure sets lastIndex back
    // to 0.
    global->setLastIndex(4);
    EXPECT_EQ(global->exec(s("foo")), kNullObjectAtom) << "a lastIndex past the subject";
    EXPECT_EQ(global->getLastIndex(), 0);
    RegExpObject* local = re("o");
    local->setLastIndex(99);
    EXPECT_NE(local->exec(s("foo")), kNullObjectAtom) << "a non-global expression ignores lastIndex";
    EXPECT_EQ(local->getLastIndex(), 99);
}

TEST_F(RegExpTest, PositionsAreStringIndexesForAnySubject)
{
    // é is two bytes, the face four bytes and two units of the String.
    String* subject = s("\xC3\xA9\xF0\x9F\x98\x80xx");
    // In the String é is unit 0, the face units 1 and 2, and the x's units 3 and 4. In UTF-8 the
    // first x is at byte 6, so a result of 3 shows the offset was converted.
    EXPECT_EQ(re("x")->search(subject), 3);
    RegExpObject* global = re("x", "g");
    EXPECT_NE(global->exec(subject), kNullObjectAtom);
    EXPECT_EQ(global->getLastIndex(), 4);
    EXPECT_NE(global->exec(subject), kNullObjectAtom);
    EXPECT_EQ(global->getLastIndex(), 5);
    // A global exec keeps the UTF-8 form of its last subject; another
    // subject in between is its own text, and the first reads right after.
    global->setLastIndex(0);
    String* other = s("x\xC3\xA9x");
    EXPECT_NE(global->exec(other), kNullObjectAtom);
    EXPECT_EQ(global->getLastIndex(), 1);
    // lastIndex is 1 from the other subject. Here that is the start of the face, at byte 2, while
    // in the other subject index 1 is byte 1, so a converted position must not carry over between
    // them.
    EXPECT_NE(global->exec(subject), kNullObjectAtom);
    EXPECT_EQ(global->getLastIndex(), 4);
    global->setLastIndex(1);
    EXPECT_NE(global->exec(other), kNullObjectAtom);
    EXPECT_EQ(global->getLastIndex(), 3);
    // $` is the text before each match in the original subject: é and the face for the first x,
    // and the same plus x for the second.
    EXPECT_EQ(text(re("x", "g")->replaceWithString(subject, s("$`|"))),
        text(utf8("\xC3\xA9\xF0\x9F\x98\x80\xC3\xA9\xF0\x9F\x98\x80|\xC3\xA9\xF0\x9F\x98\x80x|")));
}

TEST_F(RegExpTest, MatchAndSearch)
{
    EXPECT_EQ(elements(re("a+", "g")->match(s("caaab a"))), (std::vector<std::string> { "aaa", "a" }));
    // x* matches the empty text at index 0, where the scan stops, so no element is added.
    EXPECT_TRUE(elements(re("x*", "g")->match(s("aaa"))).empty()) << "an empty match ends the scan";
    RegExpObject* global = re("b", "g");
    global->setLastIndex(7);
    EXPECT_EQ(global->search(s("abc")), 1) << "search ignores lastIndex";
    EXPECT_EQ(global->getLastIndex(), 7);
    EXPECT_EQ(re("z")->search(s("abc")), -1);
}

TEST_F(RegExpTest, ReplaceWithATemplate)
{
    struct Case {
        const char* subject;
        const char* pattern;
        const char* flags;
        const char* replacement;
        const char* expected;
    };
    // Some rows worked out: r|$ matches "r" and then the empty end, giving two X's. "$01" puts in
    // "b1". "$2" stays as written with one group, and so does "$0$". "$11" with eleven groups is
    // the last one, "k", followed by the untouched "l". Without g only the first match is
    // replaced.
    const Case cases[] = {
        { "pqr", "r|$", "g", "X", "pqXX" },
        { "aaa", "a*", "g", "-", "--" },
        { "", "^", "g", "X", "X" },
        { "abc", "(b)", "", "$01", "ab1c" },
        { "abc", "(b)", "", "[$2]", "a[$2]c" },
        { "abc", "(b)", "", "$0$", "a$0$c" },
        { "abc", "b", "", "$$|$&|$`|$'", "a$|b|a|cc" },
        { "abcdefghijkl", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "", "$11", "kl" },
        { "aXbX", "X", "", "-", "a-bX" },
        { "aXbX", "x", "gi", "-", "a-b-" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(re(c.pattern, c.flags)->replaceWithString(s(c.subject), s(c.replacement))), c.expected)
            << c.subject << " " << c.pattern << " " << c.replacement;
}

TEST_F(RegExpTest, ReplaceWithAFunction)
{
    RecordingFunction replacer(modelFunction());
    replacer.answer = [&](const std::vector<Atom>&) { return str("X"); };
    // The same pattern and subject with a template give "pqXX"; with a function the empty match at
    // the end is not replaced.
    EXPECT_EQ(
        text(re("r|$", "g")->replaceWithFunction(s("pqr"), atomPointer<ScriptObject>(replacer.toAtom()))),
        "pqX");
    ASSERT_EQ(replacer.calls.size(), 1u) << "never at the very end of the subject";
    // The arguments are the match, its index and the whole subject, recorded as texts.
    EXPECT_EQ(replacer.calls[0], (std::vector<std::string> { "r", "2", "pqr" }));

    replacer.calls.clear();
    // In an empty subject the start is also the end, so the function is not called, although a
    // template does replace here.
    re("^", "g")->replaceWithFunction(s(""), atomPointer<ScriptObject>(replacer.toAtom()));
    EXPECT_TRUE(replacer.calls.empty());

    // The literal is split because b is a hex digit: written together, \xA9b would be read as one
    // escape.
    EXPECT_EQ(text(re("(a)|(b)", "g")
                       ->replaceWithFunction(s("\xC3\xA9"
                                               "b"),
                           atomPointer<ScriptObject>(replacer.toAtom()))),
        text(utf8("\xC3\xA9X")));
    EXPECT_EQ(replacer.calls.back(),
        (std::vector<std::string> { "b", "", "b", "1",
            "\xC3\xA9"
            "b" }))
        << "a group that took no part is empty; the index counts characters";
    EXPECT_EQ(replacer.receivers.back(), replacer.missingReceiver());

    // Through String's replace.
    replacer.answer = [&](const std::vector<Atom>&) { return str("-"); };
    // The g flag still applies when String hands the work on, so both X's are replaced.
    EXPECT_EQ(textOf(stringClass->_replace(s("aXbX"), re("X", "g")->toAtom(), replacer.toAtom())), "a-b-");
}

TEST_F(RegExpTest, Split)
{
    // An empty match does not cut the subject here, while the empty pattern on the next line cuts
    // between all characters.
    EXPECT_EQ(elements(re("x*")->split(s("pqr"), 0xFFFFFFFF)), (std::vector<std::string> { "pqr" }));
    EXPECT_EQ(elements(re("")->split(s("pqr"), 0xFFFFFFFF)), (std::vector<std::string> { "p", "q", "r" }));
    // Captured groups become elements and count towards the limit: "a" and the captured comma
    // already make two.
    EXPECT_EQ(elements(re("(,)")->split(s("a,b,c"), 2)), (std::vector<std::string> { "a", "," }));
    EXPECT_EQ(elements(re(",")->split(s("a,"), 0xFFFFFFFF)), (std::vector<std::string> { "a", "" }));
    EXPECT_EQ(elements(re("(x)?,")->split(s("a,b"), 0xFFFFFFFF)),
        (std::vector<std::string> { "a", "<undefined>", "b" }));
}

TEST_F(RegExpTest, TheCacheSharesProgramsOfTheSameStrings)
{
    // Both constructions get the very same String atoms, which is what lets the second find the
    // first's program. re() makes new Strings from equal text and so gets a program of its own.
    Atom argv[3] = { kNullObjectAtom, str("k+"), str("g") };
    RegExpObject* first = regExpClass->asRegExp(regExpClass->construct(2, argv));
    RegExpObject* second = regExpClass->asRegExp(regExpClass->construct(2, argv));
    EXPECT_EQ(first->holder(), second->holder());
    EXPECT_TRUE(second->getGlobal());
    EXPECT_NE(re("k+", "g")->holder(), first->holder()) << "other String objects are other keys";
}

} // namespace
} // namespace tvmplus::regexp_test
