// platform/api/globalization/natives/tests/GlobalizationClassesTest.cpp:
// LocaleID, Collator and StringTools as script code meets them, on a
// platform offering a fixed list with a fixed current locale.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/PlatformBlock.h"
#include "platform/api/globalization/AvailableLocaleList.h"
#include "platform/api/globalization/natives/CollatorObject.h"
#include "platform/api/globalization/natives/LocaleIDObject.h"
#include "platform/api/globalization/natives/StringToolsObject.h"
#include "platform/api/globalization/natives/tests/LocaleClassesFixture.h"
#include "platform/api/globalization/platform/PlatformLocaleServices.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"

#include <functional>
#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

// Exercises LocaleID, Collator and StringTools through instances constructed as script would
// construct them, then through direct calls on their native methods. The offered locales and the
// current one come from the fixture, and two tests replace them midway after dropping the cached
// list. Much of the checking concerns the last status, which belongs to an object and is
// overwritten by later calls on it, so the order of calls within a test is part of what is tested.
class GlobalizationClassesTest : public LocaleClassesFixture {
protected:
    // The current locale fr_FR is not among those offered, so an actual name of "fr-FR" can only
    // come from falling back to the current locale.
    GlobalizationClassesTest()
        : LocaleClassesFixture({ "en_US", "en_GB", "de_DE", "tr_TR", "th_TH" }, "fr_FR")
    {
    }

    LocaleIDObject* localeID(const char* name)
    {
        return make<LocaleIDObject>(platformlib::classes::LocaleID, { str(name)->toAtom() });
    }
    // The mode must be one the constructor accepts; for any other, make() swallows the exception
    // and this returns null.
    CollatorObject* collator(const char* name, const char* mode = "sorting")
    {
        return make<CollatorObject>(
            platformlib::classes::Collator, { str(name)->toAtom(), str(mode)->toAtom() });
    }
    StringToolsObject* stringTools(const char* name)
    {
        return make<StringToolsObject>(platformlib::classes::StringTools, { str(name)->toAtom() });
    }
    // The error id a call raises, 0 when it returns.
    static int32_t raised(const std::function<void()>& call)
    {
        // Only ScriptException is turned into an id. Any other exception passes through and fails
        // the test by itself.
        try {
            call();
        } catch (const ScriptException& e) {
            return errorIdOf(e);
        }
        return 0;
    }
    // Null and empty Strings stay distinct here: null reads "(null)", empty reads "".
    static std::string s(String* value) { return value ? textOf(value) : "(null)"; }
    std::vector<std::string> names(ScriptObject* vector)
    {
        std::vector<std::string> result;
        // The cast is unchecked, so the argument must be a vector of objects such as the String
        // vectors the locale lists return.
        auto* items = static_cast<ObjectVectorObject*>(vector);
        for (uint32_t i = 0; i < items->getLengthProperty(); ++i)
            result.push_back(text(items->getUintProperty(i)));
        return result;
    }
    ScriptObject* stringVector(const std::vector<const char*>& texts)
    {
        auto* vectorClass = static_cast<VectorClass*>(m_toplevel->builtinClass(builtinlib::classes::Vector));
        // The vector is typed as String and starts at length 0, so each push below appends and the
        // order of texts is kept.
        auto* vector = static_cast<ObjectVectorObject*>(
            vectorClass->newTypedVector(m_toplevel->builtinClass(builtinlib::classes::String), 0));
        for (const char* item : texts) {
            Atom value[1] = { str(item)->toAtom() };
            vector->push(value, 1);
        }
        keep(vector);
        return vector;
    }
};

TEST_F(GlobalizationClassesTest, LocaleIDReadsItsNameWithTheStatusOfEachCall)
{
    // "en_us" is normalised to "en-US". The region stands in the name, so reading it gives
    // noError; the script does not, so "Latn" is inferred and reported with a fallback warning.
    LocaleIDObject* us = localeID("en_us");
    EXPECT_EQ(s(us->getName()), "en-US");
    EXPECT_EQ(s(us->getRegion()), "US");
    EXPECT_EQ(s(us->getLastOperationStatus()), "noError");
    EXPECT_EQ(s(us->getScript()), "Latn");
    EXPECT_EQ(s(us->getLastOperationStatus()), "usingFallbackWarning");

    // With only a language given, region and script are both inferred. Reading the language
    // afterwards returns the status to noError, so a warning does not outlast the next successful
    // read.
    LocaleIDObject* en = localeID("en");
    EXPECT_EQ(s(en->getRegion()), "US");
    EXPECT_EQ(s(en->getLastOperationStatus()), "usingFallbackWarning");
    EXPECT_EQ(s(en->getScript()), "Latn");
    EXPECT_EQ(s(en->getLastOperationStatus()), "usingFallbackWarning");
    EXPECT_EQ(s(en->getLanguage()), "en");
    EXPECT_EQ(s(en->getLastOperationStatus()), "noError");

    // These names are not split into parts: the whole tag becomes the language, in lower case for
    // the Serbian one, and the variant stays empty although "1994" stands in the name.
    EXPECT_EQ(s(localeID("i-default")->getLanguage()), "i-default");
    LocaleIDObject* serbian = localeID("sr-Latn-RS-1994");
    EXPECT_EQ(s(serbian->getLanguage()), "sr-latn-rs-1994");
    EXPECT_EQ(s(serbian->getVariant()), "");
    // A name of 200 bytes or more acts as the empty name.
    LocaleIDObject* tooLong = localeID(std::string(200, 'e').c_str());
    EXPECT_EQ(s(tooLong->getName()), "");
    EXPECT_EQ(s(tooLong->getLanguage()), "");

    const std::pair<const char*, bool> directions[]
        = { { "ar-EG", true }, { "he-IL", true }, { "mn", false }, { "mn-CN", false }, { "en", false } };
    for (const auto& [name, rightToLeft] : directions) {
        LocaleIDObject* id = localeID(name);
        // The script is read first for its effect on the status. For "en" it leaves
        // usingFallbackWarning, as shown above, so the noError below must come from
        // isRightToLeft() itself.
        id->getScript();
        EXPECT_EQ(id->isRightToLeft(), rightToLeft) << name;
        EXPECT_EQ(s(id->getLastOperationStatus()), "noError") << name;
    }
}

TEST_F(GlobalizationClassesTest, KeysAndValuesBecomeProperties)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> properties;
    };
    // Keys are folded to lower case while values keep theirs: "Collation=PHONEBOOK" is found under
    // "collation" with the value "PHONEBOOK". The first case also shows that a semicolon separates
    // pairs.
    const Case cases[] = {
        { "de-DE@collation=phonebook;currency=EUR", { { "collation", "phonebook" }, { "currency", "EUR" } } },
        { "de_DE@Collation=PHONEBOOK", { { "collation", "PHONEBOOK" } } },
    };
    for (const Case& c : cases) {
        LocaleIDObject* id = localeID(c.name);
        const Atom object = id->getKeysAndValues();
        EXPECT_EQ(s(id->getLastOperationStatus()), "noError") << c.name;
        // Only the listed keys are looked up, so a further property on the object would go
        // unnoticed.
        for (const auto& [key, value] : c.properties)
            EXPECT_EQ(text(m_toplevel->getPublicProperty(object, str(key))), value) << c.name << " " << key;
    }
}

TEST_F(GlobalizationClassesTest, NullArgumentsRaiseTypeErrorsBeforeAnyEngineCall)
{
    const Atom null = kNullObjectAtom;
    int32_t id = 0;
    std::string message;
    EXPECT_EQ(make<LocaleIDObject>(platformlib::classes::LocaleID, { null }, &id, &message), nullptr);
    EXPECT_EQ(id, 2007);
    EXPECT_NE(message.find("name"), std::string::npos) << message;
    // Each list has a single null, first in the name and then in the mode, so both arguments are
    // checked separately.
    for (const std::vector<Atom>& arguments : { std::vector<Atom> { null, str("sorting")->toAtom() },
             std::vector<Atom> { str("en")->toAtom(), null } }) {
        // make() writes the id only when the constructor throws. Without the reset, the 2007 left
        // by the previous check would satisfy the next one.
        id = 0;
        EXPECT_EQ(make<CollatorObject>(platformlib::classes::Collator, arguments, &id), nullptr);
        EXPECT_EQ(id, 2007);
    }
    id = 0;
    EXPECT_EQ(make<StringToolsObject>(platformlib::classes::StringTools, { null }, &id, &message), nullptr);
    EXPECT_EQ(id, 2007);
    EXPECT_NE(message.find("requestedLocaleIDName"), std::string::npos) << message;

    CollatorObject* sorting = collator("en-US");
    StringToolsObject* tools = stringTools("en-US");
    EXPECT_EQ(raised([&] { sorting->compare(nullptr, str("a")); }), 2007);
    EXPECT_EQ(raised([&] { sorting->equals(str("a"), nullptr); }), 2007);
    EXPECT_EQ(raised([&] { tools->toUpperCase(nullptr); }), 2007);
    EXPECT_EQ(raised([&] { tools->toLowerCase(nullptr); }), 2007);
    auto* localeClass
        = static_cast<LocaleIDClass*>(m_toplevel->platformClass(platformlib::classes::LocaleID));
    // One list serves as both vectors, since the calls below are expected to stop at the null
    // argument and its contents don't matter.
    ScriptObject* list = stringVector({ "en" });
    EXPECT_EQ(
        raised([&] { localeClass->determinePreferredLocales(nullptr, list, str("userinterface")); }), 2007);
    EXPECT_EQ(raised([&] { localeClass->determinePreferredLocales(list, list, nullptr); }), 2007);
}

TEST_F(GlobalizationClassesTest, CollatorModesFlagsAndOrder)
{
    // "matching" turns on the five ignore flags but leaves numeric comparison off.
    CollatorObject* matching = collator("en-US", "matching");
    EXPECT_TRUE(matching->getIgnoreCase());
    EXPECT_TRUE(matching->getIgnoreDiacritics());
    EXPECT_TRUE(matching->getIgnoreKanaType());
    EXPECT_TRUE(matching->getIgnoreSymbols());
    EXPECT_TRUE(matching->getIgnoreCharacterWidth());
    EXPECT_FALSE(matching->getNumericComparison());
    EXPECT_EQ(s(matching->getLastOperationStatus()), "noError");
    // Equal only because case and diacritics are both ignored: R matches r, and each plain e
    // matches an accented one.
    EXPECT_TRUE(matching->equals(str("Resume"), core()->newStringUTF16(u"r\u00E9sum\u00E9", 6)));

    CollatorObject* sorting = collator("en-US", "sorting");
    for (bool value : { sorting->getIgnoreCase(), sorting->getIgnoreDiacritics(),
             sorting->getIgnoreKanaType(), sorting->getIgnoreSymbols(), sorting->getIgnoreCharacterWidth(),
             sorting->getNumericComparison() })
        EXPECT_FALSE(value);
    // The order itself is not asserted, only that it stays the same. Setting the symbols flag is
    // remembered by its getter but reported as unsupportedError, and the comparison after it gives
    // the same result as before.
    const int before = sorting->compare(str("a-b"), str("ab"));
    sorting->setIgnoreSymbols(true);
    EXPECT_TRUE(sorting->getIgnoreSymbols());
    EXPECT_EQ(s(sorting->getLastOperationStatus()), "unsupportedError");
    EXPECT_EQ(sorting->compare(str("a-b"), str("ab")), before);
    EXPECT_EQ(s(sorting->getLastOperationStatus()), "noError");

    // The empty text first, two empty texts equal, NUL ends a text.
    EXPECT_EQ(sorting->compare(str(""), str("a")), -1);
    EXPECT_EQ(sorting->compare(str("a"), str("")), 1);
    EXPECT_EQ(sorting->compare(str(""), str("")), 0);
    String* cut = core()->newStringUTF16(u"ab\0zz", 5);
    EXPECT_EQ(sorting->compare(cut, str("ab")), 0);
    // Narrow texts short and long (read in blocks, or copied past the
    // stack's room) are cut at a NUL wherever it stands.
    for (int32_t length : { 1, 7, 8, 9, 15, 16, 17, 31, 40, 300 })
        for (int32_t nul : { 0, length / 2, length - 1, length }) {
            std::u16string text;
            // The letters repeat from a to z, so the text holds no NUL of its own and fits one
            // byte per unit.
            for (int32_t i = 0; i < length; ++i)
                text.push_back(char16_t(u'a' + i % 26));
            std::u16string withNul = text;
            if (nul < length)
                withNul[size_t(nul)] = 0;
            String* cutText = core()->newStringUTF16(withNul.data(), length);
            // The narrow reading paths are the ones under test; a wide String here would pass
            // without reaching them.
            ASSERT_FALSE(cutText->isWide());
            EXPECT_EQ(sorting->compare(cutText, core()->newStringUTF16(text.data(), nul)), 0)
                << length << " " << nul;
            // A cut text is a proper prefix of the full one and so sorts first: at length 8 with
            // the NUL at 4, "abcd" against "abcdefgh" gives -1. Without a cut the two are equal
            // and give 0.
            EXPECT_EQ(
                sorting->compare(cutText, core()->newStringUTF16(text.data(), length)), nul < length ? -1 : 0)
                << length << " " << nul;
        }

    // An equal mode made at run time is accepted; any other is refused.
    EXPECT_NE(make<CollatorObject>(platformlib::classes::Collator,
                  { str("en")->toAtom(),
                      core()->newStringUTF8(reinterpret_cast<const uint8_t*>("matching"), -1)->toAtom() }),
        nullptr);
    int32_t id = 0;
    std::string message;
    EXPECT_EQ(make<CollatorObject>(platformlib::classes::Collator,
                  { str("en")->toAtom(), str("Sorting")->toAtom() }, &id, &message),
        nullptr);
    // Modes are compared with their case, so "Sorting" is refused with 1508 although "sorting" is
    // accepted.
    EXPECT_EQ(id, 1508);
    EXPECT_NE(message.find("initialMode"), std::string::npos) << message;
}

// Narrow Strings (whole, or cut out of a longer one) are ordered from their
// bytes; the same texts held wide must come out in the same order, and the
// status must be the call's.
TEST_F(GlobalizationClassesTest, CollatorOrdersNarrowStringsAsWideOnes)
{
    // Every unit is at most U+00FF, so each text can be held narrow. The set has pairs that are
    // close in order: differing case, sharp s against "ss", a soft hyphen, a middle dot, and
    // numbers whose order depends on numeric comparison.
    const std::u16string texts[] = { u"apple", u"Apple", u"\u00E1bc", u"abc", u"l\u00B7l", u"ll", u"\u00DF",
        u"ss", u"a\u00ADb", u"ab", u"item10", u"item9", u"zebra", u"\u00FF", u"co-op", u"coop" };
    const auto narrow = [&](const std::u16string& text) {
        // Cut out of a longer narrow String, so its bytes are its master's.
        const std::u16string longer = u"<" + text + u">";
        String* string = core()
                             ->newStringUTF16(longer.data(), int32_t(longer.size()))
                             ->substring(int32_t(1), int32_t(text.size() + 1));
        EXPECT_FALSE(string->isWide());
        return string;
    };
    const auto wide = [&](const std::u16string& text) {
        // U+0100 does not fit one byte, so it forces the longer String wide. The substring leaves
        // it out but stays wide, which the check below confirms.
        const std::u16string longer = text + u"\u0100";
        String* string = core()
                             ->newStringUTF16(longer.data(), int32_t(longer.size()))
                             ->substring(int32_t(0), int32_t(text.size()));
        EXPECT_TRUE(string->isWide());
        return string;
    };
    for (const char* mode : { "sorting", "matching" }) {
        CollatorObject* object = collator("en-US", mode);
        for (bool numeric : { false, true }) {
            object->setNumericComparison(numeric);
            // The flag is set before the first wide comparison so that both comparisons of a pair
            // run with the same flags.
            object->setIgnoreSymbols(true);
            // Each of the 16 texts meets every text including itself, in both orders: 256 pairs
            // for each mode and numeric setting.
            for (const std::u16string& a : texts)
                for (const std::u16string& b : texts) {
                    const int order = object->compare(wide(a), wide(b));
                    // Setting the flag again puts an error in the status between the two
                    // comparisons. The noError checked below must therefore come from the narrow
                    // comparison and not be left over from the wide one.
                    object->setIgnoreSymbols(true);
                    EXPECT_EQ(object->compare(narrow(a), narrow(b)), order)
                        << mode << " " << numeric << " " << std::string(a.begin(), a.end()) << " "
                        << std::string(b.begin(), b.end());
                    EXPECT_EQ(s(object->getLastOperationStatus()), "noError");
                }
        }
    }
}

TEST_F(GlobalizationClassesTest, RequestsResolveWithTheirWarnings)
{
    struct Case {
        const char* name;
        const char* requested;
        const char* actual;
        const char* status;
    };
    // An unoffered region falls back to an offered locale of the same language with one warning;
    // an unknown language falls back to the current locale with another. The empty name and
    // "i-default" also reach the current locale, but without a warning. In the last row the
    // calendar value is rewritten in the actual name only, while the requested name stays as
    // given.
    const Case cases[] = {
        { "en_us", "en-US", "en-US", "noError" },
        { "en-AU", "en-AU", "en-US", "usingFallbackWarning" },
        { "xx-YY", "xx-YY", "fr-FR", "usingDefaultWarning" },
        { "i-default", "i-default", "fr-FR", "noError" },
        { "", "", "fr-FR", "noError" },
        { "th-TH@calendar=thai-buddhist", "th-TH@calendar=thai-buddhist", "th-TH@calendar=buddhist",
            "noError" },
    };
    for (const Case& c : cases) {
        CollatorObject* sorting = collator(c.name);
        ASSERT_NE(sorting, nullptr) << c.name;
        EXPECT_EQ(s(sorting->getRequestedLocaleIDName()), c.requested) << c.name;
        EXPECT_EQ(s(sorting->getActualLocaleIDName()), c.actual) << c.name;
        EXPECT_EQ(s(sorting->getLastOperationStatus()), c.status) << c.name;
        // StringTools is put through the same rows, since its resolution must agree with
        // Collator's in both actual name and status.
        StringToolsObject* tools = stringTools(c.name);
        EXPECT_EQ(s(tools->getActualLocaleIDName()), c.actual) << c.name;
        EXPECT_EQ(s(tools->getLastOperationStatus()), c.status) << c.name;
    }
    // A mode leaves the resolution's warning visible.
    EXPECT_EQ(s(collator("en-AU", "matching")->getLastOperationStatus()), "usingFallbackWarning");
}

TEST_F(GlobalizationClassesTest, AvailableNamesAndPreferredLocales)
{
    auto* collatorClass
        = static_cast<CollatorClass*>(m_toplevel->platformClass(platformlib::classes::Collator));
    // Names keep the platform's order, with underscores turned into hyphens.
    EXPECT_EQ(names(collatorClass->getAvailableLocaleIDNames()),
        (std::vector<std::string> { "en-US", "en-GB", "de-DE", "tr-TR", "th-TH" }));
    // The available list is kept once read, so it is released before the platform's list is
    // replaced; otherwise the old five names could still be returned.
    globalization::releaseAvailableLocales();
    globalization::setPlatformAvailableLocales({ "en", "en_US" });
    auto* toolsClass
        = static_cast<StringToolsClass*>(m_toplevel->platformClass(platformlib::classes::StringTools));
    // The bare "en" is not listed, yet a request for it still resolves, to "en-US".
    EXPECT_EQ(names(toolsClass->getAvailableLocaleIDNames()), (std::vector<std::string> { "en-US" }));
    EXPECT_EQ(s(collator("en")->getActualLocaleIDName()), "en-US");

    auto* localeClass
        = static_cast<LocaleIDClass*>(m_toplevel->platformClass(platformlib::classes::LocaleID));
    // The result follows the order of the wanted list, not of the offered one: "fr-CA" picks
    // "fr-FR" first, then "en" picks "en-GB". "de" matches no wish and is left out.
    EXPECT_EQ(names(localeClass->determinePreferredLocales(stringVector({ "fr-CA", "en" }),
                  stringVector({ "en-GB", "fr-FR", "de" }), str("userinterface"))),
        (std::vector<std::string> { "fr-FR", "en-GB" }));
}

TEST_F(GlobalizationClassesTest, StringToolsMapsByTheResolvedLocale)
{
    // Turkish maps i to the dotted capital U+0130, English to a plain I, so the same input shows
    // which locale's rules were used.
    EXPECT_EQ(textOf(stringTools("tr-TR")->toUpperCase(str("i"))), "\u0130");
    EXPECT_EQ(textOf(stringTools("en-US")->toUpperCase(str("i"))), "I");
    StringToolsObject* german = stringTools("de-DE");
    // The sharp s becomes "SS", so six units grow to seven. A buffer sized from the input would be
    // too small, which is why the mapper asks for the size first.
    EXPECT_EQ(textOf(german->toUpperCase(core()->newStringUTF16(u"stra\u00DFe", 6))), "STRASSE");
    // The String has five units, but the result ends at the NUL, giving "ab".
    EXPECT_EQ(textOf(german->toLowerCase(core()->newStringUTF16(u"AB\0CD", 5))), "ab");
    StringToolsObject* tools = stringTools("en-US");
    EXPECT_EQ(textOf(tools->toUpperCase(str(""))), "");
    EXPECT_EQ(s(tools->getLastOperationStatus()), "noError");
    // Fallen back to the current locale: no platform locale, the root
    // rules even where the current locale is Turkish.
    globalization::releaseAvailableLocales();
    globalization::setPlatformCurrentLocale("tr_TR");
    StringToolsObject* fallen = stringTools("xx-YY");
    EXPECT_EQ(s(fallen->getActualLocaleIDName()), "tr-TR");
    EXPECT_EQ(textOf(fallen->toUpperCase(str("i"))), "I");
}

} // namespace
} // namespace tvmplus::player_vm_test
