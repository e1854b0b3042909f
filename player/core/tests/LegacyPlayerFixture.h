// player/core/tests/LegacyPlayerFixture.h: a heap, a collector entered for
// the whole test and a player with its own display list, for the player's
// services to the older script generation. Clips are built under level 0
// (or any node) with their own timelines; notices are collected.
#pragma once

#include "legacy/objects/ActionContext.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScopeLink.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/StringRep16.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/gc/tests/CollectorHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class NoticePlayer : public CorePlayer {
public:
    explicit NoticePlayer(VHgc::GC* gc)
        : CorePlayer(gc)
    {
    }
    // A player of the process globals given (the glyph renderer and other
    // shared services).
    NoticePlayer(CTGlobals* globals, VHgc::GC* gc)
        : CorePlayer(globals, gc)
    {
    }
    void traceNotice(const char* text) override { notices.push_back(text); }
    SObject* securityContextRoot(SecurityContext*) override { return codeRoot; }
    int32_t frameOfLabel(ScriptThread*, const char* label) override
    {
        return std::string(label) == "intro" ? 7 : -1;
    }

    void legacyGlobalObjects(std::vector<std::pair<SecurityContext*, LegacyScriptObject*>>& out) override
    {
        if (domains.empty())
            CorePlayer::legacyGlobalObjects(out);
        out.insert(out.end(), domains.begin(), domains.end());
    }

    std::vector<std::string> notices;
    SObject* codeRoot = nullptr;
    // Security domains with their legacy global objects.
    std::vector<std::pair<SecurityContext*, LegacyScriptObject*>> domains;
};

class LegacyPlayerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host = std::make_unique<VHgc::CollectorHost>();
        m_player = makePlayer(gc());
    }
    // A fixture whose player records more makes its own kind.
    virtual std::unique_ptr<NoticePlayer> makePlayer(VHgc::GC* gc)
    {
        return std::make_unique<NoticePlayer>(gc);
    }
    void TearDown() override
    {
        m_threads.clear();
        m_player.reset();
        m_host.reset();
    }

    NoticePlayer* player() { return m_player.get(); }
    VHgc::GC* gc() { return m_host->gc(); }
    ScriptAtom name(const char* text) { return m_player->internString(text); }
    LegacyScriptObject* newObject() { return m_player->newLegacyObject(0); }
    ScriptAtom number(double value) { return m_player->numberAtom(value); }
    ScriptAtom string(const char* text, int version = 10)
    {
        ScriptAtom value;
        value.setString(m_player.get(), text, version);
        return value;
    }
    ScriptAtom object(LegacyScriptObject* o) { return ScriptAtom::object(o); }
    std::string text(ScriptAtom value)
    {
        char* bytes = m_player->valueToNewCString(value);
        std::string result = bytes ? bytes : "";
        VHgc::systemFree(bytes);
        return result;
    }
    // The value of a member, undefined when absent.
    ScriptAtom get(LegacyScriptObject* o, const char* member)
    {
        LegacyMemberRecord* record = o->findMember(name(member));
        return record ? record->value.resolved() : ScriptAtom::undefined();
    }
    LegacyScriptObject* nativeFunction(LegacyNativeDispatcher dispatcher)
    {
        LegacyScriptObject* function = newObject();
        function->setNativeFunction(dispatcher);
        return function;
    }

    SObject* level0() { return m_player->rootMovie()->rootObject(); }
    // A visible clip of a character of kind named name below parent, with
    // a timeline of parent's movie.
    SObject* addClip(SObject* parent, const char* clipName, int32_t kind = CharacterDefinition::kSprite)
    {
        m_characters.push_back(std::make_unique<CharacterDefinition>());
        m_characters.back()->kind = kind;
        SObject* node = SObject::create(gc(), m_characters.back().get());
        node->setFlag(SObject::kVisible, true);
        if (clipName)
            node->setName(name(clipName));
        m_threads.push_back(std::make_unique<ScriptThread>(m_player.get()));
        ScriptThread* thread = m_threads.back().get();
        thread->setMovie(parent->thread() ? parent->thread()->movie() : nullptr);
        thread->setRootObject(node);
        node->setThread(thread);
        parent->appendChild(node);
        return node;
    }
    // The text of a node's name, "?" when it is not a string.
    static std::string nameOf(const SObject* node)
    {
        return node->hasTextName() ? std::string(node->name().stringValue()->utf8()) : "?";
    }
    LegacyScriptObject* clip(SObject* node) { return m_player->clipObject(node); }
    std::string path(SObject* node, char separator, uint32_t flags = 0)
    {
        VexaString out;
        m_player->buildTargetPath(out, node->thread(), separator, flags);
        return out.c_str() ? out.c_str() : "";
    }
    // The node a resolved object stands for, null for other objects.
    static SObject* nodeOf(LegacyScriptObject* o)
    {
        return o && o->getScriptThread() ? o->getScriptThread()->rootObject() : nullptr;
    }

    // Runs code of version (and flags) while it lives.
    class RunningCode {
    public:
        RunningCode(CorePlayer* player, int version, uint8_t flags = 0, ScopeLink* scope = nullptr)
            : m_player(player)
            , m_previous(player->currentActionContext())
        {
            ActionContext* context = ActionContext::create(player, 0);
            context->version = uint8_t(version);
            context->flags = flags;
            if (scope)
                context->setScope(scope);
            player->setCurrentActionContext(context);
        }
        ~RunningCode() { m_player->setCurrentActionContext(m_previous); }

    private:
        CorePlayer* m_player;
        ActionContext* m_previous;
    };

private:
    std::unique_ptr<VHgc::CollectorHost> m_host;
    std::unique_ptr<NoticePlayer> m_player;
    std::vector<std::unique_ptr<CharacterDefinition>> m_characters;
    std::vector<std::unique_ptr<ScriptThread>> m_threads;
};
