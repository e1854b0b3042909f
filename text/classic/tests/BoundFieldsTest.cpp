// text/classic/tests/BoundFieldsTest.cpp: fields bound to variables (a
// recording host over the player's table of bound fields) and style sheets
// of the older script generation.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "legacy/objects/tests/LegacyFixture.h"
#include "player/core/StringHashTable.h"
#include "player/display/SObject.h"
#include "text/classic/LegacyStyleSheetRef.h"
#include "text/classic/VariableBindingHost.h"
#include "text/classic/base/TextFormatRecord.h"
#include "text/classic/tests/FieldTestSupport.h"

namespace {

using namespace fieldtest;

// Variables by full path; names resolve under "_level0:" unless the field
// belongs to the newer script generation.
class RecordingBindings : public VariableBindingHost {
public:
    // Maps a path to the head of the links bound to it; bindVariable and unbindVariable are the
    // calls here that change it, and fieldOf reads it back.
    StringHashTable table { 16, StringHashTable::kOwnsKeys };
    std::map<std::string, std::string> variables;
    bool newerGeneration = false;
    int reads = 0;

    bool resolvePath(RichEdit&, const std::string& name, std::string* path) override
    {
        // Refusing leaves *path untouched, and the field then keeps an empty variablePath.
        if (newerGeneration)
            return false;
        *path = "_level0:" + name;
        return true;
    }
    void registerField(RichEdit& field, const std::string& path) override
    {
        CorePlayer::bindVariable(table, path.c_str(), &field);
    }
    void unregisterField(RichEdit& field, const std::string& path) override
    {
        CorePlayer::unbindVariable(table, path.c_str(), &field);
    }
    bool readText(RichEdit&, const std::string& path, std::string* text) override
    {
        // Counted before the lookup, so a read that finds nothing counts too; reads == 0 therefore
        // means the host was never asked.
        ++reads;
        auto found = variables.find(path);
        // False tells a missing variable apart from one holding an empty string. The missing case
        // is what makes a field write its initial text back through writeText.
        if (found == variables.end())
            return false;
        *text = found->second;
        return true;
    }
    void writeText(RichEdit&, const std::string& path, const std::string& text) override
    {
        variables[path] = text;
    }
    void restoreFocus(RichEdit&) override { }

    BoundVariableLink* fieldOf(const char* path)
    {
        // The table stores untyped pointers, so lookup fills a void* that is cast back to the link
        // type. A path without an entry gives null, which the tests read as "nothing bound".
        void* head = nullptr;
        return table.lookup(path, &head) ? static_cast<BoundVariableLink*>(head) : nullptr;
    }
};

class BoundFieldsTest : public FixtureFontTest {
protected:
    // The host is shared static state and has to be set before a field is built, because
    // setVariableName resolves its path through it. Fields are locals of the test bodies, so they
    // are gone, and unregistered from bindings, before TearDown clears the host.
    void SetUp() override { VariableBindingHost::setHost(&bindings); }
    void TearDown() override { VariableBindingHost::setHost(nullptr); }

    // A field of node bound to name, with an initial text.
    std::unique_ptr<Field> boundField(const char* name, const char* initial)
    {
        // The initial text goes in before setVariableName, since naming the variable resolves and
        // registers the path and can already read the value, as the rebind test shows.
        auto field = std::make_unique<Field>(
            10, RichEdit::kEmbedFonts, SRECT { 0, 4000, 0, 400 }, std::vector<uint8_t> {}, node);
        (*field)->initialText = initial;
        (*field)->hasInitialText = true;
        (*field)->setVariableName(name);
        return field;
    }

    RecordingBindings bindings;
    VHgc::CollectorHost host;
    // Created from host.gc(), so it must stay declared after host: members are initialised in
    // declaration order.
    SObject* node = SObject::create(host.gc(), nullptr);
};

TEST_F(BoundFieldsTest, AMissingVariableTakesTheInitialText)
{
    auto field = boundField("v", "hello");
    EXPECT_EQ((*field)->variablePath, "_level0:v");
    EXPECT_EQ(bindings.fieldOf("_level0:v"), field->edit.get()) << "registered in the player's table";
    (*field)->updateFromVariable();
    EXPECT_EQ((*field)->text(), u"hello");
    EXPECT_EQ(bindings.variables["_level0:v"], "hello");
    // Destroying the field must unregister it while bindings is still the host; otherwise the
    // table would keep a pointer to a dead field.
    field.reset();
    EXPECT_EQ(bindings.fieldOf("_level0:v"), nullptr) << "a destroyed field leaves the table";
}

TEST_F(BoundFieldsTest, AnAssignedVariableShowsAtTheNextUpdate)
{
    bindings.variables["_level0:v"] = "first";
    auto field = boundField("v", "initial");
    (*field)->updateFromVariable();
    EXPECT_EQ((*field)->text(), u"first");

    // The player marks the field when script assigns the variable.
    bindings.variables["_level0:v"] = "second";
    (*field)->updateFromVariable();
    EXPECT_EQ((*field)->text(), u"first") << "an unmarked variable is not read";
    (*field)->variableChanged = true;
    (*field)->updateFromVariable();
    EXPECT_EQ((*field)->text(), u"second");
    // The update consumes the mark, so a later update does not read again until the next
    // assignment sets it.
    EXPECT_FALSE((*field)->variableChanged);
}

TEST_F(BoundFieldsTest, TheNewerGenerationBindsNothing)
{
    // Has to be set before boundField, because the path is resolved while the field is being
    // named.
    bindings.newerGeneration = true;
    bindings.variables["_level0:v"] = "value";
    auto field = boundField("v", "initial");
    EXPECT_EQ((*field)->variablePath, "");
    (*field)->updateFromVariable();
    (*field)->updateFromVariable();
    // Two updates without one read show that an empty path stops the field before it reaches the
    // host, even though a value is stored under "_level0:v".
    EXPECT_EQ(bindings.reads, 0);
    EXPECT_EQ((*field)->text(), u"initial");
}

TEST_F(BoundFieldsTest, ARebindReadsTheNewVariable)
{
    bindings.variables["_level0:w"] = "other";
    auto field = boundField("v", "initial");
    (*field)->updateFromVariable();
    (*field)->setVariableName("w");
    EXPECT_EQ(bindings.fieldOf("_level0:v"), nullptr);
    // No updateFromVariable call follows the rename: setVariableName itself fetches "other" and
    // replaces the text taken from the old variable.
    EXPECT_EQ((*field)->text(), u"other");
}

class LegacyStyleSheetTest : public LegacyFixture { };

TEST_F(LegacyStyleSheetTest, OnlyTextFormatObjectsAreStyles)
{
    TextFormatRecord format(player());
    LegacyScriptObject* sheet = newObject();
    sheet->setKind(LegacyStyleSheetRef::kStyleSheetKind);
    LegacyScriptObject* styles = newObject();
    sheet->setMember(name("_styles"), ScriptAtom::object(styles), 0);
    LegacyScriptObject* textFormat = newObject();
    textFormat->setKind(LegacyStyleSheetRef::kTextFormatKind);
    // The script object receives the address of a local record, and findStyle is expected to hand
    // back that same address.
    textFormat->setNativeData(&format);
    styles->setMember(name("good"), ScriptAtom::object(textFormat), 0);
    styles->setMember(name("plain"), ScriptAtom::object(newObject()), 0);
    styles->setMember(name("number"), number(3), 0);

    // The lookup goes from the sheet to its "_styles" member, then to the named member, and ends
    // at that object's native data. A wrong kind at either object, or a missing name, gives null.
    LegacyStyleSheetRef ref(ScriptAtom::object(sheet));
    EXPECT_EQ(ref.findStyle("good"), &format);
    EXPECT_EQ(ref.findStyle("plain"), nullptr) << "an object of another kind";
    EXPECT_EQ(ref.findStyle("number"), nullptr);
    EXPECT_EQ(ref.findStyle("absent"), nullptr);

    LegacyScriptObject* notASheet = newObject();
    // Shares the valid styles object but never gets the style sheet kind, so the null result can
    // only come from the check on the sheet itself.
    notASheet->setMember(name("_styles"), ScriptAtom::object(styles), 0);
    EXPECT_EQ(LegacyStyleSheetRef(ScriptAtom::object(notASheet)).findStyle("good"), nullptr);
    EXPECT_EQ(LegacyStyleSheetRef(number(1)).findStyle("good"), nullptr);
    // format is destroyed at the end of this body while the script object may live on, so the
    // pointer is cleared first.
    textFormat->setNativeData(nullptr);
}

} // namespace
