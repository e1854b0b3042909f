// player/sharedobjects/natives/tests/SharedObjectPeerTest.cpp:
// the script SharedObject through its legacy peer: getLocal asks the legacy
// entry to find the open object (202) and only then has it make one (302),
// flush is the entry's code 2, and the record's status is a "netStatus"
// event of the script object.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "player/core/legacy/StringRep16.h"
#include "player/events/natives/EventObject.h"
#include "player/sharedobjects/natives/BoundSharedObject.h"
#include "player/sharedobjects/natives/tests/SaveRun.h"
#include "runtime/builtins/classes/FunctionObject.h"

namespace tvmplus::sharedobjects_test {
namespace {

// Each call of the legacy entry: its code and its arguments as text
// ("undefined" for undefined, "peer" for the object it was given).
std::vector<std::string> g_entryCalls;

std::string describe(CorePlayer* player, ScriptAtom value)
{
    if (value.isUndefined())
        return "undefined";
    if (value.isObject())
        return value.objectValue()->kind() == kKindBridged ? "peer" : "object";
    StringRep16* string = player->valueToString16(value);
    char* bytes = string ? string->toUtf8() : nullptr;
    std::string text = bytes ? bytes : "";
    std::free(bytes);
    return text;
}

void recordingEntry(LegacyNativeCall& call)
{
    std::string line = std::to_string(call.methodId) + "(";
    for (int32_t i = 0; i < call.argumentCount; ++i)
        line += (i ? "," : "") + describe(call.player, call.arguments[i]);
    g_entryCalls.push_back(line + ")");
    SharedObject::dispatchNativeCall(call);
}

class SharedObjectPeerTest : public SaveTest {
protected:
    ~SharedObjectPeerTest() override { registerSharedObjectNative(&SharedObject::dispatchNativeCall); }
    // A run whose legacy entry records its calls (the run's set-up installs
    // the entry itself, so the recorder comes after it).
    SaveRun& startRecording()
    {
        SaveRun& run = start();
        g_entryCalls.clear();
        registerSharedObjectNative(&recordingEntry);
        return run;
    }
};

// A listener that keeps the events it hears.
class KeepingListener final : public FunctionObject {
public:
    KeepingListener(VTable* functionVTable, std::vector<EventObject*>* heard)
        : FunctionObject(functionVTable, nullptr, &KeepingListener::callThrough)
    {
        s_heard = heard;
    }

private:
    static Atom callThrough(FunctionObject*, int32_t argc, Atom* argv)
    {
        if (argc >= 1 && atomIsObject(argv[1]))
            if (auto* event = dynamic_cast<EventObject*>(atomPointer<ScriptObject>(argv[1]))) {
                retainCounted(event);
                s_heard->push_back(event);
            }
        return kUndefinedAtom;
    }
    static inline std::vector<EventObject*>* s_heard = nullptr;
};

TEST_F(SharedObjectPeerTest, GetLocalFindsThroughTheEntryAndMakesOnlyWhenNoneIsOpen)
{
    SaveRun& game = startRecording();
    SharedObjectObject* slot = game.getLocal("s1", "/");
    EXPECT_EQ(g_entryCalls, (std::vector<std::string> { "202(s1,/,undefined)", "302(peer,s1,/,undefined)" }));
    ASSERT_NE(slot->peer(), nullptr);
    EXPECT_EQ(slot->peer()->kind(), kKindBridged);
    EXPECT_EQ(slot->legacyClassId(), 2106);
    ASSERT_NE(slot->record(), nullptr);
    EXPECT_EQ(slot->record()->legacyObject(), slot->peer());

    g_entryCalls.clear();
    EXPECT_EQ(game.getLocal("s1", "/"), slot) << "one live object per key";
    EXPECT_EQ(g_entryCalls, (std::vector<std::string> { "202(s1,/,undefined)" }));

    // A secure object asks with true; no path gives undefined.
    g_entryCalls.clear();
    game.raised([&] { game.getLocal("s2", nullptr, true); });
    ASSERT_FALSE(g_entryCalls.empty());
    EXPECT_EQ(g_entryCalls[0], "202(s2,undefined,true)");
}

TEST_F(SharedObjectPeerTest, FlushIsTheEntrysCode2OnThePeer)
{
    SaveRun& game = startRecording();
    SharedObjectObject* slot = game.getLocal("s1", "/");
    game.setMember(slot, "a", intToAtom(1));
    g_entryCalls.clear();
    String* answer = nullptr;
    ASSERT_EQ(game.raised([&] { answer = slot->flush(-5); }), 0) << game.lastMessage;
    EXPECT_EQ(textOf(answer), "flushed");
    EXPECT_EQ(g_entryCalls, (std::vector<std::string> { "2(-5)" }));
    EXPECT_EQ(slot->getSize(), 29u);

    // An object made with new has no record: no call, Error 2130.
    Atom argv[1] = { game.type()->toAtom() };
    auto* made = atomPointer<SharedObjectObject>(game.type()->construct(0, argv));
    game.keep(made);
    g_entryCalls.clear();
    EXPECT_EQ(game.raised([&] { made->flush(0); }), 2130);
    EXPECT_TRUE(g_entryCalls.empty());
}

// The storage folder's "#SharedObjects" as the device would mark it: missing
// until a step makes it, then not excluded until marked.
std::string g_store;
int g_storeExcluded = 0;

int storeAttribute(SharedObjectFolder folder)
{
    if (folder != SharedObjectFolder::SecondStore || !std::filesystem::exists(g_store))
        return -1;
    return g_storeExcluded;
}

void markStore(SharedObjectFolder folder, bool excluded)
{
    if (folder == SharedObjectFolder::SecondStore)
        g_storeExcluded = excluded ? 1 : 0;
}

// preventBackup set while the folder is missing holds for the folder that
// getLocal makes, and for the one a flush makes again after it went.
TEST_F(SharedObjectPeerTest, AFolderMadeAfterPreventBackupIsKeptOutOfBackups)
{
    registerBackupExclusionQuery(storeAttribute, markStore);
    struct Unregister {
        ~Unregister() { registerBackupExclusionQuery(nullptr); }
    } unregister;
    g_store = root + "/Documents/#SharedObjects";
    for (const bool folderGoesBeforeTheFlush : { false, true }) {
        SCOPED_TRACE(folderGoesBeforeTheFlush ? "made again by the flush" : "made by getLocal");
        std::filesystem::remove_all(g_store);
        g_storeExcluded = 0;
        SaveRun& game = start();
        game.type()->setPreventBackup(true);
        ASSERT_TRUE(game.type()->getPreventBackup()) << "no folder: the value set counts";
        SharedObjectObject* slot = game.getLocal("s1", "/");
        ASSERT_TRUE(std::filesystem::exists(g_store));
        EXPECT_EQ(g_storeExcluded, 1);
        if (folderGoesBeforeTheFlush) {
            std::filesystem::remove_all(g_store);
            g_storeExcluded = 0;
        }
        game.setMember(slot, "a", intToAtom(1));
        ASSERT_EQ(game.raised([&] { slot->flush(0); }), 0) << game.lastMessage;
        ASSERT_TRUE(std::filesystem::exists(g_store));
        EXPECT_EQ(g_storeExcluded, 1);
        EXPECT_TRUE(game.type()->getPreventBackup());
    }
}

TEST_F(SharedObjectPeerTest, TheRecordsStatusReachesANetStatusListener)
{
    SaveRun& game = startRecording();
    SharedObjectObject* slot = game.getLocal("s1", "/");
    VTable* functionVTable = game.toplevel()->builtinClass(builtinlib::classes::Function)->ivtable();
    std::vector<EventObject*> heard;
    auto* listener = new (game.core()->gc(), ScriptObject::kObjectFlags,
        functionVTable->traits()->totalSize() > sizeof(KeepingListener)
            ? functionVTable->traits()->totalSize() - sizeof(KeepingListener)
            : 0) KeepingListener(functionVTable, &heard);
    game.keep(listener);
    slot->addEventListener(game.str("netStatus"), listener, false, 0, false);

    slot->record()->reportStatus("SharedObject.Flush.Success", "status");
    ASSERT_EQ(heard.size(), 1u);
    EventObject* event = heard[0];
    EXPECT_FALSE(event->getCancelable());
    EXPECT_FALSE(event->getBubbles());
    const Atom info = game.toplevel()->getPublicProperty(event->toAtom(), game.str("info"));
    ASSERT_TRUE(atomIsObject(info));
    auto field = [&](const char* name) {
        const Atom value = game.toplevel()->getPublicProperty(info, game.str(name));
        return atomIsString(value) ? textOf(atomPointer<String>(value)) : std::string();
    };
    EXPECT_EQ(field("code"), "SharedObject.Flush.Success");
    EXPECT_EQ(field("level"), "status");
    for (EventObject* kept : heard)
        releaseCounted(kept);
}

} // namespace
} // namespace tvmplus::sharedobjects_test
