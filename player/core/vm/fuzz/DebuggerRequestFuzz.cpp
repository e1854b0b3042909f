// player/core/vm/fuzz/DebuggerRequestFuzz.cpp
//
// libFuzzer target of the debugger host's requests: member names, value
// texts and identities, answered by the VM-side debugger while the player
// is halted in bump(probe) of the debugger test block (one player for the
// whole run). Each input is a list of commands, after a frame dump that
// sends the probe:
//   byte   the command: dump, dump member, dump frame, evaluate, set watch,
//          clear watch;
//   byte   the parent: 0, the probe, the frame's name, a neighbour of the
//          probe, or eight bytes of the input;
// then the command's texts (up to a 0 byte), numbers and value pairs (a
// byte picks the type name, "object" texts name the probe or are taken as
// they are). A crash, a sanitizer report or a hang is a fault; so is a
// halt whose first frame dump does not answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gen/playervm/PlayerTestBlocks.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/PlayerVmDebugger.h"
#include "player/core/vm/fuzz/PlayerFuzzCore.h"
#include "player/movie/ScriptPlayer.h"
#include "player/platformlib/PlatformLibraries.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace {

using namespace tvmplus;

constexpr size_t kMaxCommands = 64;

// The player, its core and the content that the requests look into.
struct World : tvmplus::fuzz::PlayerFuzzCore {
    World()
        : PlayerFuzzCore(installPlatformLibraries)
    {
        roots = std::make_unique<VHgc::GCRoot>(gc.get(), &kept, sizeof kept);
        kept.context = SecurityContext::create(gc.get(), this, 10);
        kept.toplevel = core->newToplevel(kept.context, 100);
        movie = std::make_unique<ScriptPlayer>(player.get());
        core->setMovieToplevel(movie.get(), kept.toplevel);
        core->executeBytecodeBlock(
            playerblocks::kDebuggerBlock, sizeof playerblocks::kDebuggerBlock, movie.get(), true);
        core->runDeferredInitialisers();
    }

    ~World()
    {
        roots.reset();
        movie.reset();
        core.reset();
        player.reset();
        ObjectCreators::install(nullptr);
        ExecutionManager::install(nullptr);
        gc.reset();
        frame.reset();
        VHgc::GCHeap::destroy();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Atom call(const char* name, Atom argument)
    {
        CodeContextFrameGuard context(core.get(), kept.toplevel->codeContext());
        Atom function = kept.toplevel->getDefinitionByName(nullptr, core->internStringLatin1(name));
        Atom argv[2] = { kUndefinedAtom, argument };
        return atomPointer<ScriptObject>(function)->call(argument == kUndefinedAtom ? 0 : 1, argv);
    }

    std::unique_ptr<ScriptPlayer> movie;
    struct Kept {
        SecurityContext* context = nullptr;
        PlayerToplevel* toplevel = nullptr;
    } kept;
    std::unique_ptr<VHgc::GCRoot> roots;
};

World* world = nullptr;

// The input read front to back; past its end every read is 0 or empty.
class Input {
public:
    Input(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool atEnd() const { return m_at >= m_size; }
    uint8_t byte() { return atEnd() ? 0 : m_data[m_at++]; }
    uint64_t u64()
    {
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value |= uint64_t(byte()) << (8 * i);
        return value;
    }
    std::string text()
    {
        std::string out;
        while (!atEnd()) {
            const char c = char(m_data[m_at++]);
            if (c == 0)
                break;
            out.push_back(c);
        }
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// A command as the host frames it.
class Command {
public:
    explicit Command(uint32_t code)
        : m_message(0)
    {
        m_message.appendUInt32(code);
    }
    DebuggerMessage& fields() { return m_message; }
    std::vector<uint8_t> bytes() const
    {
        return std::vector<uint8_t>(
            m_message.payload().data(), m_message.payload().data() + m_message.payload().length());
    }

private:
    DebuggerMessage m_message;
};

uint64_t parentOf(Input& in, Atom probe, Atom frameName)
{
    switch (in.byte() % 5) {
    case 0:
        return 0;
    case 1:
        return probe;
    case 2:
        return frameName;
    case 3:
        return probe + 8 * uint64_t(in.byte());
    default:
        return in.u64();
    }
}

void appendValue(Input& in, DebuggerMessage& fields, Atom probe)
{
    static const char* const kTypes[] = { "number", "boolean", "string", "null", "undefined", "object" };
    const uint8_t type = in.byte();
    if (type < 6 * 40) {
        fields.appendString(kTypes[type % 6]);
        if (type % 6 == 5 && type % 2 == 1) {
            fields.appendString(std::to_string(probe).c_str());
            return;
        }
    } else {
        fields.appendString(in.text().c_str());
    }
    fields.appendString(in.text().c_str());
}

std::vector<std::vector<uint8_t>> commandsOf(Input& in, Atom probe, Atom frameName)
{
    std::vector<std::vector<uint8_t>> commands;
    Command frame(PlayerDebugger::kCommandDumpFrame);
    frame.fields().appendUInt32(0);
    commands.push_back(frame.bytes());
    while (!in.atEnd() && commands.size() < kMaxCommands) {
        switch (in.byte() % 6) {
        case 0:
        case 1: {
            Command dump(
                in.byte() % 2 ? PlayerDebugger::kCommandDumpMember : PlayerDebugger::kCommandDumpValue);
            dump.fields().appendUInt64(parentOf(in, probe, frameName));
            dump.fields().appendString(in.text().c_str());
            dump.fields().appendUInt32(in.byte());
            commands.push_back(dump.bytes());
            break;
        }
        case 2: {
            Command dump(PlayerDebugger::kCommandDumpFrame);
            dump.fields().appendUInt32(uint32_t(int32_t(int8_t(in.byte()))));
            commands.push_back(dump.bytes());
            break;
        }
        case 3: {
            Command evaluate(PlayerDebugger::kCommandEvaluate);
            DebuggerMessage& fields = evaluate.fields();
            fields.appendUInt32(in.byte() % 5);
            fields.appendUInt32(in.byte() % 5);
            const uint8_t parent = in.byte();
            fields.appendString(parent % 3 == 0 ? "0"
                    : parent % 3 == 1           ? std::to_string(probe).c_str()
                                                : in.text().c_str());
            fields.appendString(in.text().c_str());
            fields.appendString(in.text().c_str());
            const uint8_t count = in.byte() % 6;
            fields.appendUInt32(count);
            for (uint8_t i = 0; i < count; ++i)
                appendValue(in, fields, probe);
            commands.push_back(evaluate.bytes());
            break;
        }
        default: {
            const bool set = in.byte() % 2;
            Command watch(set ? PlayerDebugger::kCommandSetWatch : PlayerDebugger::kCommandClearWatch);
            watch.fields().appendUInt64(parentOf(in, probe, frameName));
            watch.fields().appendString(in.text().c_str());
            watch.fields().appendUInt16(in.byte());
            watch.fields().appendUInt16(in.byte());
            commands.push_back(watch.bytes());
            break;
        }
        }
    }
    return commands;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // One player for the whole run, made before the first input so that
    // it is not taken for an input's leak.
    world = new World();
    std::atexit([] {
        delete world;
        world = nullptr;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlayerTvmCore* core = world->core.get();
    PlayerDebugger& session = world->player->debugger();
    auto* debugger = static_cast<PlayerVmDebugger*>(core->debugger());

    const Atom probe = world->call("makeProbe", kUndefinedAtom);
    const Atom frameName = core->internInt(0)->toAtom();
    Input in(data, size);
    const std::vector<std::vector<uint8_t>> commands = commandsOf(in, probe, frameName);
    bool fed = false;
    session.setSessionActive(true);
    session.setCommandSource([&](PlayerDebugger& s) {
        if (fed)
            return; // the halt resumes
        fed = true;
        for (const auto& command : commands)
            s.queueCommand(command.data(), command.size());
    });
    session.setHaltPending(true);
    try {
        world->call("bump", probe);
    } catch (const ScriptException&) {
        // The host may set bump's own variables, so bump may throw.
    }
    // The frame dump answers first: the halt, the stack, then the frame.
    const auto& sent = session.sentMessages();
    if (sent.size() < 3 || sent[2].type != PlayerDebugger::kMessageFrame || sent[2].payload.size() < 8)
        std::abort();
    session.setCommandSource(nullptr);
    session.clearSentMessages();
    session.setHaltPending(false);
    debugger->clearWatches();
    return 0;
}
