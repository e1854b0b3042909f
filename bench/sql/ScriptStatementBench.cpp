// bench/sql/ScriptStatementBench.cpp
//
// The same 10,000 prepared inserts with parameters and 10,000-row select as
// BM_DirectEngineInsertSelect (StatementBench.cpp), made through the script
// classes a movie uses: a synchronous SQLConnection on a File, one
// SQLStatement whose parameters change before each execute, and a select
// whose rows come back as script objects read by name. Read the ratio of
// this time to the direct engine calls' (the aim is 1.5 at most).
#include <benchmark/benchmark.h>

#include "bench/BenchSmoke.h"
#include "bench/sql/InsertSelectRows.h"
#include "gen/platform/File.h"
#include "gen/platform/SQLConnection.h"
#include "gen/platform/SQLStatement.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/platformlib/PlatformLibraries.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/ObjectCreators.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// Named: the folder's benchmarks are built as one unit.
namespace scriptstatementbench {

using namespace tvmplus;
using Connection = platformlib::SQLConnectionDispatch;
using Statement = platformlib::SQLStatementDispatch;

// Must give the same two figures as rowCount in StatementBench.cpp: the ratio of the two times
// means something only if both sides handle equally many rows.
int64_t rowCount()
{
    return vhbench::smokeOr(10000, 100);
}

// A player and its VM core, running as application content.
struct ScriptBench {
    // Each step needs the one before it: the heap before the collector, the collector before the
    // player, the player before the VM core, and the core before a toplevel can be made.
    ScriptBench()
    {
        VHgc::GCHeap::create(VHgc::GCHeapSettings());
        frame = std::make_unique<VHgc::EnterFrame>();
        VHgc::GCInitialSettings settings;
        settings.mode = VHgc::GCMode::NonIncremental;
        gc = std::make_unique<VHgc::GC>(VHgc::GCHeap::instance(), settings);
        player = std::make_unique<CorePlayer>(&globals, gc.get());
        installPlatformLibraries();
        ExecutionManager::install(nullptr);
        core = std::make_unique<PlayerTvmCore>(player.get(), false);
        // The root covers the bytes of kept itself, so pointers stored there later are found too.
        // It is made before the context and toplevel, so that both are held as soon as they are
        // assigned.
        roots = std::make_unique<VHgc::GCRoot>(gc.get(), &kept, sizeof kept);
        kept.context = SecurityContext::create(gc.get(), this, 10);
        kept.toplevel = core->newToplevel(kept.context, 100);
        kept.toplevel->codeContext()->securityContext()->setSandboxType(5);
        // Entered last because it needs the toplevel's code context, and kept for the struct's
        // whole life so that the benchmark's calls into script classes run under that context.
        codeFrame = std::make_unique<CodeContextFrameGuard>(core.get(), kept.toplevel->codeContext());
    }
    ~ScriptBench()
    {
        // The resets are written out because members would otherwise be destroyed only after this
        // body, when the heap is already gone. The frame guard and the root go first, as they were
        // built on the core and the collector.
        codeFrame.reset();
        roots.reset();
        core.reset();
        player.reset();
        ObjectCreators::install(nullptr);
        ExecutionManager::install(nullptr);
        gc.reset();
        frame.reset();
        VHgc::GCHeap::destroy();
    }
    // Makes an instance of a platform class by its number. Slot 0 of argv holds the class and
    // isn't counted, so make(SQLConnection) constructs with a count of 0 and make(File, path) with
    // 1. An undefined argument means no argument, so undefined itself can't be passed on.
    ScriptObject* make(int32_t classNumber, Atom argument = kUndefinedAtom)
    {
        ClassClosure* type = kept.toplevel->platformClass(classNumber);
        Atom argv[2] = { type->toAtom(), argument };
        return atomPointer<ScriptObject>(type->construct(argument == kUndefinedAtom ? 0 : 1, argv));
    }
    Atom text(const char* value) { return core->newStringLatin1(value)->toAtom(); }

    // The player is given this member's address. Being declared first, it is destroyed last.
    CTGlobals globals;
    std::unique_ptr<VHgc::EnterFrame> frame;
    std::unique_ptr<VHgc::GC> gc;
    std::unique_ptr<CorePlayer> player;
    std::unique_ptr<PlayerTvmCore> core;
    // The collector's root scans exactly this struct, so a script object that has to last through
    // an iteration belongs here and not in a separate member.
    struct Kept {
        SecurityContext* context = nullptr;
        PlayerToplevel* toplevel = nullptr;
        ScriptObject* connection = nullptr;
        ScriptObject* insert = nullptr;
        ScriptObject* select = nullptr;
    } kept;
    std::unique_ptr<VHgc::GCRoot> roots;
    std::unique_ptr<CodeContextFrameGuard> codeFrame;
};

void BM_SQLStatementInsertSelect(benchmark::State& state)
{
    // One player serves every iteration, and its start-up stays outside the timed loop. Only the
    // database and the script objects are made anew.
    ScriptBench bench;
    PlayerToplevel* toplevel = bench.kept.toplevel;
    for (auto _ : state) {
        state.PauseTiming();
        // mkdtemp fills in the pattern in place. A new directory for each iteration means that
        // CREATE TABLE meets an empty database.
        char pattern[] = "/tmp/vh-bench-script-XXXXXX";
        const char* made = mkdtemp(pattern);
        const std::string path = std::string(made ? made : "/tmp") + "/bench.db";
        bench.kept.connection = bench.make(platformlib::classes::SQLConnection);
        ScriptObject* connection = bench.kept.connection;
        callByDispatchId(toplevel, connection, Connection::open,
            bench.make(platformlib::classes::File, bench.core->newStringUTF8OrEmpty(path.c_str())->toAtom())
                ->toAtom());
        // Inside the timed part this makes the insert and the select, so the cost of creating a
        // statement object and setting its properties counts towards the script side.
        auto statement = [&](const char* sql) {
            ScriptObject* made = bench.make(platformlib::classes::SQLStatement);
            callByDispatchId(toplevel, made, Statement::sqlConnection_set, connection->toAtom());
            callByDispatchId(toplevel, made, Statement::text_set, bench.text(sql));
            return made;
        };
        callByDispatchId(
            toplevel, statement("CREATE TABLE scoops (flavour TEXT, tag BLOB)"), Statement::execute);
        state.ResumeTiming();
        // One transaction holds all the inserts, as on the direct side; without it each execute
        // would be committed separately and the commits would swamp the time.
        callByDispatchId(toplevel, connection, Connection::begin);
        bench.kept.insert = statement("INSERT INTO scoops (flavour, tag) VALUES (:flavour, :tag)");
        // Fetched once: the loop changes properties of this same object, and each execute picks up
        // the values set just before it. The property names include the colon, as in the SQL text.
        const Atom parameters = callByDispatchId(toplevel, bench.kept.insert, Statement::parameters_get);
        // Names and text are made once before the loop, so a row pays for two property writes and
        // one execute, not for building strings.
        String* flavourName = bench.core->internStringLatin1(":flavour");
        String* tagName = bench.core->internStringLatin1(":tag");
        const Atom strawberry = bench.text("strawberry");
        const int64_t rows = rowCount();
        for (int64_t i = 0; i < rows; ++i) {
            toplevel->setPublicProperty(parameters, flavourName, strawberry);
            toplevel->setPublicProperty(parameters, tagName, intToAtom(int32_t(i)));
            callByDispatchId(toplevel, bench.kept.insert, Statement::execute);
        }
        callByDispatchId(toplevel, connection, Connection::commit);
        bench.kept.select = statement("SELECT flavour, tag FROM scoops");
        callByDispatchId(toplevel, bench.kept.select, Statement::execute);
        const Atom result = callByDispatchId(toplevel, bench.kept.select, Statement::getResult);
        auto* data = static_cast<ArrayObject*>(atomPointer<ScriptObject>(
            toplevel->getPublicProperty(result, bench.core->internStringLatin1("data"))));
        String* tag = bench.core->internStringLatin1("tag");
        double sum = 0;
        // Reads each tag by name, as a script would. For 10,000 rows the sum is 10000 * 9999 / 2 =
        // 49,995,000, which a double holds exactly.
        for (uint32_t i = 0; i < data->getLength(); ++i)
            sum += bench.core->atomToNumber(toplevel->getPublicProperty(data->getUintProperty(i), tag));
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        // Outside the time: the rows are those the direct calls read.
        String* flavour = bench.core->internStringLatin1("flavour");
        // The length is checked as well as the sum because the row tagged 0 adds nothing: losing
        // it would leave the sum unchanged.
        bool same = data->getLength() == uint32_t(rows) && sum == sqlbench::expectedTagSum(rows);
        for (uint32_t i = 0; same && i < data->getLength(); ++i) {
            const Atom text = toplevel->getPublicProperty(data->getUintProperty(i), flavour);
            // The type is tested before the atom is converted, so a value that isn't a string
            // counts as a mismatch.
            same = atomIsString(text)
                && bench.core->atomToString(text)->equalsUTF16(
                    sqlbench::kFlavour, int32_t(std::char_traits<char16_t>::length(sqlbench::kFlavour)));
        }
        // Closing comes before the directory is removed, and both come before the check of same,
        // so a mismatch leaves no database behind.
        callByDispatchId(toplevel, connection, Connection::close);
        // The root would otherwise keep this iteration's objects, and the rows they reach, alive
        // into the next one.
        bench.kept.connection = bench.kept.insert = bench.kept.select = nullptr;
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
        if (!same) {
            state.SkipWithError("the rows read differ from those inserted");
            return;
        }
        state.ResumeTiming();
    }
    // A row inserted and read back counts as one item, not two.
    state.SetItemsProcessed(state.iterations() * rowCount());
}
BENCHMARK(BM_SQLStatementInsertSelect)->Unit(benchmark::kMillisecond);

} // namespace scriptstatementbench
