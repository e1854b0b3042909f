// player/sharedobjects/natives/tests/SaveRun.h
//
// One run of the game's player: a collector, a CorePlayer and its VM
// binding, and the game's content (an "app:/" movie, application
// sandbox) as the calling code. A test makes one run after another over
// one host root, as the device starts the game again.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "gen/platform/PlatformBlock.h"
#include "gen/platform/SharedObject.h"
#include "net/access/SecurityContext.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/platformlib/PlatformLibraries.h"
#include "player/sharedobjects/natives/SharedObjectClass.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus::sharedobjects_test {

// Everything is built in the constructor and taken down in the destructor. The two process-wide
// installs, ExecutionManager and ObjectCreators, are cleared at the end, so one run must be gone
// before the next is built.
class SaveRun {
public:
    explicit SaveRun(const char* movieUrl = "app:/game.qmv", int32_t sandbox = 5)
        : m_player(new CorePlayer(m_collector.gc()))
    {
        installPlatformLibraries();
        ExecutionManager::install(nullptr);
        m_core = std::make_unique<PlayerTvmCore>(m_player.get(), true);
        m_context = SecurityContext::create(m_core->gc(), this, 10);
        m_context->setUrl(movieUrl);
        m_context->setSandboxType(sandbox);
        m_toplevel = m_core->newToplevel(m_context, 100);
        // The root is given the address and size of m_kept itself, so what is put into its fields
        // later is covered without registering again.
        m_roots = std::make_unique<VHgc::GCRoot>(m_collector.gc(), &m_kept, sizeof m_kept);
        m_kept.context = m_context;
        m_kept.toplevel = m_toplevel;
        // The frame stays entered until the destructor, so a test's direct calls run under this
        // toplevel's code context, as calls from the game's content would.
        m_frame = std::make_unique<CodeContextFrameGuard>(m_core.get(), m_toplevel->codeContext());
        m_class = platformlib::SharedObject_class<SharedObjectClass>(m_toplevel);
    }
    ~SaveRun()
    {
        // The counts are given back while the core, player and collector still exist. Each slot is
        // nulled before its release, so the root no longer shows an object that is going.
        for (ScriptObject*& held : m_kept.held)
            releaseCounted(std::exchange(held, nullptr));
        // Users go before what they use: the frame, the root, the core, then the player. The
        // explicit resets put all four ahead of the two installs being cleared.
        m_frame.reset();
        m_roots.reset();
        m_core.reset();
        m_player.reset();
        ObjectCreators::install(nullptr);
        ExecutionManager::install(nullptr);
    }

    CorePlayer* player() { return m_player.get(); }
    PlayerTvmCore* core() { return m_core.get(); }
    PlayerToplevel* toplevel() { return m_toplevel; }
    SecurityContext* context() { return m_context; }
    SharedObjectClass* type() { return m_class; }
    String* str(const char* text) { return m_core->internStringLatin1(text); }

    SharedObjectObject* getLocal(const char* name, const char* localPath = "/", bool secure = false)
    {
        // A null localPath is handed on as a null String, which differs from an empty path. If the
        // call throws, nothing is kept.
        SharedObjectObject* object
            = m_class->getLocal(str(name), localPath ? str(localPath) : nullptr, secure);
        keep(object);
        return object;
    }
    // Keeps object alive for the run: a counted reference (reaps free what
    // no field or stack refers to), released when the run ends.
    void keep(ScriptObject* object)
    {
        if (!object)
            return;
        // Slots fill from the front and are emptied only at the end, so a duplicate is met before
        // the first free slot. With A and B held, keep(B) stops at index 1 and adds no second
        // count; keep(C) takes index 2.
        for (ScriptObject*& slot : m_kept.held)
            if (!slot || slot == object) {
                if (!slot)
                    retainCounted(object);
                slot = object;
                return;
            }
        // A seventeenth distinct object fails the test but does not stop it, and gets no
        // reference.
        ADD_FAILURE() << "a run keeps at most " << std::size(m_kept.held) << " objects";
    }
    Atom member(SharedObjectObject* object, const char* name)
    {
        // Members live on the data object, not on the shared object itself, so object must not be
        // null.
        return m_toplevel->getPublicProperty(object->getData(), str(name));
    }
    void setMember(SharedObjectObject* object, const char* name, Atom value)
    {
        m_toplevel->setPublicProperty(object->getData(), str(name), value);
    }

    // The error id work raises (0 for none); its message in lastMessage.
    int32_t raised(const std::function<void()>& work)
    {
        // Cleared first, so that work which raises nothing does not leave an earlier error's text
        // behind.
        lastMessage.clear();
        lastClass.clear();
        try {
            work();
        } catch (const ScriptException& e) {
            const Atom thrown = e.atom();
            auto* error = atomIsObject(thrown) ? dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(thrown))
                                               : nullptr;
            // A thrown value that is not an error object gives -1, with both texts left empty. C++
            // exceptions other than ScriptException pass through to the test.
            if (!error)
                return -1;
            if (const Traits* traits = error->traits(); traits && traits->name())
                lastClass = textOf(traits->name());
            const Atom message = error->message();
            lastMessage = atomIsString(message) ? textOf(atomPointer<String>(message)) : std::string();
            return error->errorID();
        }
        return 0;
    }
    std::string lastMessage;
    std::string lastClass;

private:
    // Declared before m_player, whose initializer needs its gc(), and therefore destroyed after
    // all the other members.
    CollectorForTests m_collector;
    std::unique_ptr<CorePlayer> m_player;
    std::unique_ptr<PlayerTvmCore> m_core;
    SecurityContext* m_context = nullptr;
    PlayerToplevel* m_toplevel = nullptr;
    // Scanned by the collector's marking (the root) and counted against
    // reaps (keep).
    struct Kept {
        const void* context = nullptr;
        const void* toplevel = nullptr;
        ScriptObject* held[16] = {};
    } m_kept;
    std::unique_ptr<VHgc::GCRoot> m_roots;
    std::unique_ptr<CodeContextFrameGuard> m_frame;
    SharedObjectClass* m_class = nullptr;
};

// A host root of the test's own.
class SaveTest : public ::testing::Test {
protected:
    SaveTest()
    {
        char pattern[] = "/tmp/vh-game-saves-XXXXXX";
        // mkdtemp writes the generated name over the X characters, so pattern has to be a writable
        // array.
        root = mkdtemp(pattern);
        CTFileManager::setHostRoot(root.c_str());
    }
    ~SaveTest() override
    {
        // The run ends while its host root is still set and its folder still exists.
        run.reset();
        CTFileManager::clearFaults();
        CTFileManager::setHostRoot(nullptr);
        std::filesystem::remove_all(root);
    }
    SaveRun& start(const char* movieUrl = "app:/game.qmv", int32_t sandbox = 5)
    {
        // Assignment alone would build the new run first, and the old one's destructor would then
        // clear the installs the new one had just made. References from an earlier start() end
        // here; the files under root stay for the next run to find.
        run.reset();
        run = std::make_unique<SaveRun>(movieUrl, sandbox);
        return *run;
    }
    // The slot files: "#SharedObjects", the eight-character folder, the
    // movie's URL.
    std::string slotFolder(const char* movie = "app:/game.qmv")
    {
        const std::string store = root + "/Documents/#SharedObjects";
        // The store must exist, since directory_iterator throws on a missing folder. Without an
        // eight-character folder the result is an empty string.
        for (const auto& entry : std::filesystem::directory_iterator(store))
            if (entry.is_directory() && entry.path().filename().string().size() == 8)
                return entry.path().string() + "/" + movie;
        return std::string();
    }

    std::string root;
    std::unique_ptr<SaveRun> run;
};

} // namespace tvmplus::sharedobjects_test
