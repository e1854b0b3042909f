// player/core/vm/tests/PlayerCoreFixture.h
//
// A player's core as the host makes it: the program's libraries installed,
// the VM's execution policy, a CorePlayer on a test collector, and its
// PlayerTvmCore (with the debugger, so that messages carry their texts).
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/platformlib/PlatformLibraries.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus::player_vm_test {

// Overwrites the stack words a finished call left below the caller's frame,
// which the collector's stack scan would otherwise take as references.
[[gnu::noinline]] inline void scrubStack()
{
    volatile char words[131072];
    for (char& word : const_cast<char(&)[131072]>(words))
        word = 0;
}

class PlayerCoreFixture : public ::testing::Test {
protected:
    // makePlayer (when given) makes the test's own kind of player.
    explicit PlayerCoreFixture(bool debugger = true, CorePlayer* (*makePlayer)(VHgc::GC*) = nullptr)
        : m_player(makePlayer ? makePlayer(m_collector.gc()) : new CorePlayer(m_collector.gc()))
    {
        installPlatformLibraries();
        ExecutionManager::install(nullptr);
        m_core = std::make_unique<PlayerTvmCore>(m_player.get(), debugger);
        m_roots = std::make_unique<VHgc::GCRoot>(m_collector.gc(), &m_kept, sizeof m_kept);
    }
    ~PlayerCoreFixture() override
    {
        m_roots.reset();
        m_core.reset();
        m_player.reset();
        ObjectCreators::install(nullptr);
        ExecutionManager::install(nullptr);
    }

    PlayerTvmCore* core() { return m_core.get(); }
    CorePlayer* player() { return m_player.get(); }
    // A security context kept alive for the test.
    SecurityContext* newSecurityContext()
    {
        auto* context = SecurityContext::create(core()->gc(), this, 10);
        keep(context);
        return context;
    }
    // A toplevel for content of the newest level, kept for the test.
    PlayerToplevel* newToplevel(int32_t level = 100)
    {
        PlayerToplevel* toplevel = nullptr;
        try {
            toplevel = core()->newToplevel(newSecurityContext(), level);
        } catch (const ScriptException& e) {
            ADD_FAILURE() << "making a toplevel raised " << messageOf(e);
        }
        keep(toplevel);
        return toplevel;
    }
    void keep(const void* object)
    {
        for (const void*& slot : m_kept.objects)
            if (!slot) {
                slot = object;
                return;
            }
        FAIL() << "the fixture keeps at most " << kKept << " objects";
    }
    String* str(const char* text) { return core()->internStringLatin1(text); }
    static std::string text(Atom atom)
    {
        return atomIsString(atom) ? textOf(atomPointer<String>(atom)) : std::string("(not a string)");
    }
    // The message of an error thrown as a script exception.
    static std::string messageOf(const ScriptException& e)
    {
        const Atom thrown = e.atom();
        if (!atomIsObject(thrown))
            return text(thrown);
        auto* error = dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(thrown));
        return error ? text(error->message()) : std::string("(not an error)");
    }
    static int32_t errorIdOf(const ScriptException& e)
    {
        const Atom thrown = e.atom();
        auto* error
            = atomIsObject(thrown) ? dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(thrown)) : nullptr;
        return error ? error->errorID() : 0;
    }

private:
    static constexpr int kKept = 16;
    CollectorForTests m_collector;
    std::unique_ptr<CorePlayer> m_player;
    std::unique_ptr<PlayerTvmCore> m_core;
    struct Kept {
        const void* objects[kKept] = {};
    } m_kept;
    std::unique_ptr<VHgc::GCRoot> m_roots;
};

} // namespace tvmplus::player_vm_test
