// net/access/url/natives/tests/LegacyFileReferenceTest.cpp: the legacy
// FileReference natives called as legacy code calls them (through the
// dispatcher table), on the player with the platform's settings: upload's
// field name, browse's type list, the configuration gate on a getter, and
// postData's refusals.
#include "legacy/objects/LegacyFileReference.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/access/url/FileReferenceEngine.h"
#include "platform/api/files/tests/FileFixture.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/SystemAlloc.h"

namespace tvmplus::player_vm_test {
namespace {

using namespace legacyfilereference;

// The tests reach the natives through call(), which finds the dispatcher by class number and hands
// back the result the native left in the call record. Objects that must survive between calls go
// into m_kept, which m_root registers with the collector; the array has eight slots, so a test can
// keep at most eight objects.
class LegacyFileReferenceTest : public FileTest {
protected:
    // The root covers the whole array by address and byte size, so a slot filled later is seen
    // without registering it again. The flag is set because the tests call browse and upload
    // directly, outside any user event.
    LegacyFileReferenceTest()
        : m_root(core()->gc(), m_kept, sizeof m_kept)
    {
        config().overrideUserInvokedActions = true;
    }
    // Resets the whole configuration, which undoes both the flag set by the constructor and the
    // localFileReadDisable that a test turns on.
    ~LegacyFileReferenceTest() override { config() = PlayerConfiguration(); }
    PlayerConfiguration& config() { return player()->globals()->config(); }
    ScriptAtom text(const char* value)
    {
        ScriptAtom atom = ScriptAtom::undefined();
        atom.setString(player(), value, 10);
        return atom;
    }
    // Takes the arguments by value, so the pointer placed in the record stays valid for the whole
    // dispatch. An empty list is a call with argumentCount 0, which is how the constructor and the
    // getters are called.
    ScriptAtom call(
        uint32_t classNumber, uint32_t id, LegacyScriptObject* self, std::vector<ScriptAtom> arguments)
    {
        LegacyNativeCall record;
        record.player = player();
        record.argumentCount = int32_t(arguments.size());
        record.arguments = arguments.data();
        record.thisValue = ScriptAtom::object(self);
        record.methodId = id;
        findNativeDispatcher(classNumber)(record);
        return record.result;
    }
    // A constructed FileReference of remote content.
    LegacyScriptObject* reference()
    {
        LegacyScriptObject* object = player()->newLegacyObject(0);
        // The object is stored in a rooted slot before the constructor native runs, so a
        // collection during that call still finds it.
        m_kept[m_count++] = object;
        object->setSecurityContext(toplevel->currentSecurityContext());
        call(kNativeClassFileReference, kConstructor, object, {});
        return object;
    }
    // Gives values one text form to compare. Undefined and booleans are told apart by type before
    // any string conversion, so a boolean false and the string "false" both read "false". A null C
    // string becomes an empty string, and the bytes are copied into out before they are freed.
    std::string answer(const ScriptAtom& value)
    {
        if (value.isUndefined())
            return "undefined";
        if (value.typeCode() == kAtomTypeBoolean)
            return player()->valueToBoolean(value) ? "true" : "false";
        char* bytes = player()->valueToNewCString(value);
        std::string out = bytes ? bytes : "";
        VHgc::systemFree(bytes);
        return out;
    }
    LegacyScriptObject* m_kept[8] = {};
    int m_count = 0;
    // Declared after m_kept because members are initialised in order of declaration: the slots are
    // already null when the root is registered, and the root is destroyed before the array.
    VHgc::GCRoot m_root;
};

TEST_F(LegacyFileReferenceTest, UploadsFieldNameBrowsesTypeListAndPostData)
{
    LegacyScriptObject* file = reference();
    FileReferenceEngine* engine = engineOf(file);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(file->kind(), kKindFileReference);
    put("up.bin", "x");
    // Path, name and the opened flag are set on the engine directly, so upload has a real one-byte
    // file without a dialog having run.
    engine->setPath(under("up.bin"));
    engine->setName("up.bin");
    engine->setFileFlags(FileReferenceEngine::kFileOpened);

    // Only a URL: the field is "Filedata"; "null" as the field is refused.
    EXPECT_EQ(
        answer(call(kNativeClassFileReference, kUpload, file, { text("http://h.example/up") })), "true");
    EXPECT_EQ(engine->uploadDataFieldName, "Filedata");
    // Cleared so that the next check means something: the refused upload must store neither "null"
    // nor the default, and a leftover "Filedata" would hide that.
    engine->uploadDataFieldName.clear();
    EXPECT_EQ(
        answer(call(kNativeClassFileReference, kUpload, file, { text("http://h.example/up"), text("null") })),
        "false");
    EXPECT_EQ(engine->uploadDataFieldName, "");

    // An empty type list is refused; none browses without filters.
    LegacyScriptObject* empty = player()->newArray(0);
    m_kept[m_count++] = empty;
    EXPECT_EQ(answer(call(kNativeClassFileReference, kBrowse, file, { ScriptAtom::object(empty) })), "false");
    EXPECT_EQ(answer(call(kNativeClassFileReference, kBrowse, file, {})), "true");

    // postData: "null" and "" keep the previous text.
    call(kNativeClassFileReference, kPostDataSet, file, { text("a=1") });
    call(kNativeClassFileReference, kPostDataSet, file, { text("null") });
    call(kNativeClassFileReference, kPostDataSet, file, { text("") });
    EXPECT_EQ(answer(call(kNativeClassFileReference, kPostDataGet, file, {})), "a=1");
    EXPECT_EQ(answer(call(kNativeClassFileReference, kName, file, {})), "up.bin");

    // With "LocalFileReadDisable" even the name answers false for remote
    // content.
    config().localFileReadDisable = true;
    // The same getter answered "up.bin" just above, so the changed answer comes from the
    // configuration flag alone.
    EXPECT_EQ(answer(call(kNativeClassFileReference, kName, file, {})), "false");
}

TEST_F(LegacyFileReferenceTest, TypeListsMustAgreeOnMacType)
{
    // Builds one filter object for a type list; the two kinds of entry differ in nothing but the
    // macType member.
    auto entry = [&](bool withMacType) {
        LegacyScriptObject* filter = player()->newLegacyObject(0);
        filter->setMemberByName("description", text("Text"), 0);
        filter->setMemberByName("extension", text("*.txt"), 0);
        if (withMacType)
            filter->setMemberByName("macType", text("TEXT"), 0);
        return ScriptAtom::object(filter);
    };
    LegacyScriptObject* list = player()->newArray(0);
    m_kept[m_count++] = list;
    // One entry has macType and the next lacks it, and this mixture makes the parser refuse the
    // whole list.
    list->push(entry(true), 0);
    list->push(entry(false), 0);
    FileFilterList triples;
    EXPECT_FALSE(parseLegacyTypeList(*player(), list, triples));
    LegacyScriptObject* same = player()->newArray(0);
    m_kept[m_count++] = same;
    same->push(entry(true), 0);
    same->push(entry(true), 0);
    ASSERT_TRUE(parseLegacyTypeList(*player(), same, triples));
    // The vector is reused after the refused list, so a size of 2 also shows that no entry of the
    // failed parse remains in it. In each triple macType stands at index 2.
    EXPECT_EQ(triples.size(), 2u);
    EXPECT_EQ(triples[1][2], "TEXT");
}

} // namespace
} // namespace tvmplus::player_vm_test
