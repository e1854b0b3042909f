// runtime/builtins/tests/XMLSettingsTest.cpp: the five XML settings on a
// booted library, read and written one by one and as a group through the
// functions the class initialiser stores on the XML class object.
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus::xml_settings_test {
namespace {

using prototype_test::Outcome;

class XMLSettingsTest : public prototype_test::PrototypeFixture {
protected:
    XMLClass* xml() { return static_cast<XMLClass*>(classOf(builtinlib::classes::XML)); }
    Outcome group(const char* function, std::vector<Atom> args = {})
    {
        // The functions are looked up on the class object by name, as a script would find them, so
        // the tests also depend on the class initialiser having stored them.
        ScriptObject* f = functionOf(xml(), function);
        EXPECT_NE(f, nullptr) << function;
        // The receiver is the XML class itself, whose settings the functions read and write.
        return call(f, xml()->toAtom(), std::move(args));
    }
    ScriptObject* object(std::vector<std::pair<const char*, Atom>> properties)
    {
        ScriptObject* o = classOf(builtinlib::classes::Object)->newPlainInstance();
        for (const auto& [name, value] : properties)
            o->setAtomProperty(str(name), value);
        return o;
    }
    Atom property(Atom o, const char* name)
    {
        // Takes the atom for an object without checking, so a call that threw must not be passed
        // on to here.
        return atomPointer<ScriptObject>(o)->getAtomProperty(str(name));
    }
    // The five settings as one line: four flags as 0/1, then the indent.
    std::string line(Atom o)
    {
        std::string s;
        for (const char* n :
            { "ignoreComments", "ignoreProcessingInstructions", "ignoreWhitespace", "prettyPrinting" })
            s += property(o, n) == kTrueAtom ? "1" : "0";
        return s + " " + text(property(o, "prettyIndent"));
    }
    void change()
    {
        // Four of the five settings change. ignoreProcessingInstructions keeps its default, which
        // gives "0100 9" instead of all zeros.
        xml()->setIgnoreComments(false);
        xml()->setIgnoreWhitespace(false);
        xml()->setPrettyPrinting(false);
        xml()->setPrettyIndent(9);
    }
};

TEST_F(XMLSettingsTest, ANewClassHasTheDefaults)
{
    XMLClass* cls = xml();
    EXPECT_TRUE(cls->getIgnoreComments());
    EXPECT_TRUE(cls->getIgnoreProcessingInstructions());
    EXPECT_TRUE(cls->getIgnoreWhitespace());
    EXPECT_TRUE(cls->getPrettyPrinting());
    EXPECT_EQ(cls->getPrettyIndent(), 2);
    EXPECT_EQ(cls->m_slots.m_length, intToAtom(1));
    EXPECT_EQ(line(group("settings").value), "1111 2");
    change();
    // settings builds its answer from the current values, while defaultSettings after it still
    // gives the defaults and leaves the changed values out.
    EXPECT_EQ(line(group("settings").value), "0100 9");
    EXPECT_EQ(line(group("defaultSettings").value), "1111 2");
}

TEST_F(XMLSettingsTest, NoArgumentNullAndUndefinedRestoreTheDefaults)
{
    // The empty list stands for a call without arguments, which must act like an explicit null or
    // undefined.
    const std::vector<std::vector<Atom>> argumentLists = { {}, { kNullObjectAtom }, { kUndefinedAtom } };
    for (const auto& args : argumentLists) {
        // Repeated in each pass: after the first one the settings are back at their defaults, and
        // a later call that did nothing would go unnoticed.
        change();
        const Outcome out = group("setSettings", args);
        EXPECT_EQ(out.errorId, 0) << out.message;
        EXPECT_EQ(line(group("settings").value), "1111 2") << args.size() << " arguments";
    }
}

TEST_F(XMLSettingsTest, ValuesOfTheWrongTypeAreIgnored)
{
    // A String "false" is no Boolean; 4.7 is a Number and becomes 4.
    ScriptObject* o
        = object({ { "ignoreComments", str("false") }, { "prettyIndent", core()->doubleToAtom(4.7) } });
    EXPECT_EQ(group("setSettings", { o->toAtom() }).errorId, 0);
    // ignoreComments stays 1 because the String was skipped without an error, while the indent
    // from the same object was still applied.
    EXPECT_EQ(line(group("settings").value), "1111 4");

    // The false is a Boolean and is taken; the int 0 is none, so prettyPrinting stays 1. That
    // makes the flags 1101. A negative indent is stored as it is.
    o = object({ { "ignoreWhitespace", kFalseAtom }, { "prettyPrinting", intToAtom(0) },
        { "prettyIndent", intToAtom(-1) } });
    EXPECT_EQ(group("setSettings", { o->toAtom() }).errorId, 0);
    EXPECT_EQ(line(group("settings").value), "1101 -1");
    EXPECT_EQ(xml()->getPrettyIndent(), -1);
}

} // namespace
} // namespace tvmplus::xml_settings_test
