// legacy/objects/tests/LegacyFixture.h: a heap, a collector entered for the
// whole test, and a player whose clips, target paths and bound text fields
// are the test's own.
#pragma once

#include "legacy/objects/AuxiliaryData.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/tests/CollectorHost.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// A movie clip as the tests' player knows it: a timeline thread outside
// any player's registry.
class TestClip : public ScriptThread {
public:
    std::string path;
    int version = 10;
    int32_t level = 0;
    LegacyScriptObject* object = nullptr;
};

class TestPlayer : public CorePlayer {
public:
    explicit TestPlayer(VHgc::GC* gc)
        : CorePlayer(gc)
    {
    }

    // The player's own movies (the global object's set-up movie) are no
    // test clips; they keep the player's own forms.
    static TestClip* clip(ScriptThread* thread) { return dynamic_cast<TestClip*>(thread); }
    LegacyScriptObject* clipScriptObject(ScriptThread* thread) override
    {
        TestClip* own = clip(thread);
        return own ? own->object : CorePlayer::clipScriptObject(thread);
    }
    void setClipScriptObject(ScriptThread* base, LegacyScriptObject* object) override
    {
        TestClip* thread = clip(base);
        if (!thread) {
            CorePlayer::setClipScriptObject(base, object);
            return;
        }
        // The clip holds its object with a counted reference.
        if (object)
            object->incrementRef();
        if (thread->object)
            thread->object->decrementRef();
        thread->object = object;
    }
    int clipMovieVersion(ScriptThread* thread) override
    {
        TestClip* own = clip(thread);
        return own ? own->version : CorePlayer::clipMovieVersion(thread);
    }
    int32_t clipLevel(ScriptThread* thread) override
    {
        TestClip* own = clip(thread);
        return own ? own->level : CorePlayer::clipLevel(thread);
    }
    std::string getTargetPath(ScriptThread* thread, char separator) override
    {
        TestClip* own = clip(thread);
        return own ? own->path : CorePlayer::getTargetPath(thread, separator);
    }
    bool hasRootTimeline() override { return true; }
    LegacyScriptObject* resolveTargetPath(const std::string& path) override
    {
        for (TestClip* each : clips)
            if (each->object && each->path == path)
                return each->object;
        return nullptr;
    }
    void recordSharedObjectChange(LegacyScriptObject* object, ScriptAtom name, bool deleting) override
    {
        changes.push_back({ object, name, deleting, object->findMember(name) != nullptr });
    }

    LegacyScriptObject* findRegisteredClass(const char* alias) override
    {
        const auto found = registeredClasses.find(alias);
        return found == registeredClasses.end() ? nullptr : found->second;
    }

    struct Change {
        LegacyScriptObject* object;
        ScriptAtom name;
        bool deleting;
        bool memberExisted;
    };
    std::vector<Change> changes;
    std::vector<TestClip*> clips;
    // The class registry: alias to class function (held by the test).
    std::map<std::string, LegacyScriptObject*> registeredClasses;
};

// How a legacy object with native data dies.
enum class LegacyDeath {
    ByCount, // its count is zero when the table is reaped
    InOneSweepWithItsRecord, // a cycle no root reaches: traced out, record and all
    AtTeardown, // still reachable when the player and the heap go
};

// Counts the calls of an object's release function, which it still runs
// (the native data it is given is remembered). The counted function may be
// reached with the player gone, so it touches neither.
struct CountedRelease {
    static inline int calls = 0;
    static inline void* data = nullptr;
    static inline LegacyReleaseFunction wrapped = nullptr;

    static void wrap(LegacyScriptObject* object)
    {
        calls = 0;
        data = nullptr;
        wrapped = object->auxiliary() ? object->auxiliary()->releaseFunction : nullptr;
        object->setNativeReleaseFunction(&run);
    }
    static void run(LegacyScriptObject* object, void* nativeData)
    {
        ++calls;
        data = nativeData;
        if (wrapped)
            wrapped(object, nativeData);
    }
};

class LegacyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host = std::make_unique<VHgc::CollectorHost>();
        m_player = std::make_unique<TestPlayer>(gc());
    }
    void TearDown() override
    {
        m_player.reset();
        m_host.reset();
    }

    // Ends object as death says; for AtTeardown the player and the heap go
    // (the test uses neither afterwards).
    void kill(LegacyScriptObject* object, LegacyDeath death)
    {
        switch (death) {
        case LegacyDeath::ByCount:
            ASSERT_TRUE(object->isInTable());
            gc()->collect(false);
            break;
        case LegacyDeath::InOneSweepWithItsRecord:
            object->setMember(name("self"), ScriptAtom::object(object), 0);
            ASSERT_FALSE(object->isInTable());
            gc()->collect(false);
            break;
        case LegacyDeath::AtTeardown: {
            // The count keeps it from reaps, the root from sweeps; the root
            // outlives the collector as an inert record.
            object->incrementRef();
            LegacyScriptObject* kept = object;
            VHgc::GCRoot root(gc(), &kept, sizeof kept);
            gc()->collect(false);
            m_player.reset();
            m_host.reset();
            break;
        }
        }
    }

    TestPlayer* player() { return m_player.get(); }
    VHgc::GC* gc() { return m_host->gc(); }
    ScriptAtom name(const char* text) { return m_player->internString(text); }
    LegacyScriptObject* newObject(uint32_t capacity = 0) { return m_player->newLegacyObject(capacity); }
    ScriptAtom number(double value) { return m_player->newNumberAtom(value); }
    ScriptAtom string(const char* text)
    {
        ScriptAtom value;
        value.setString(m_player.get(), text, 10);
        return value;
    }
    // The value of a member, undefined when absent.
    ScriptAtom get(LegacyScriptObject* object, const char* member)
    {
        LegacyMemberRecord* record = object->findMember(name(member));
        return record ? record->value.resolved() : ScriptAtom::undefined();
    }
    std::string text(ScriptAtom value)
    {
        char* bytes = m_player->valueToString16(value)->toUtf8();
        std::string result = bytes ? bytes : "";
        std::free(bytes);
        return result;
    }
    // A native function object bound to dispatcher.
    LegacyScriptObject* nativeFunction(LegacyNativeDispatcher dispatcher, uintptr_t id = 0)
    {
        LegacyScriptObject* function = newObject();
        function->setNativeFunction(dispatcher);
        function->setNativeData(reinterpret_cast<void*>(id));
        return function;
    }

private:
    std::unique_ptr<VHgc::CollectorHost> m_host;
    std::unique_ptr<TestPlayer> m_player;
};
