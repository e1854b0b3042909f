// bench/files/FileStreamBench.cpp: 64 MB written and read back through a
// FileStream opened with open, in 64 KB writeBytes and readBytes calls,
// beside a plain fwrite and fread loop of the same chunks on the C
// library's buffered streams. Read the ratio of the two times (the aim is
// 1.5 at most).
#include <benchmark/benchmark.h>

#include "bench/BenchSmoke.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/File.h"
#include "gen/platform/FileStream.h"
#include "net/access/SecurityContext.h"
#include "platform/api/files/FileObject.h"
#include "platform/api/files/FileStreamObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/platformlib/PlatformLibraries.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/ObjectCreators.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tvmplus;

// Both sizes from totalBytes are whole multiples of this, so the loops that step by kChunk move
// exactly that many bytes: 67108864 / 65536 = 1024 calls each way, or 1048576 / 65536 = 16 in a
// smoke run. A size that is not a multiple would move more than is reported.
constexpr uint32_t kChunk = 65536;

long totalBytes()
{
    return vhbench::smokeOr(64L << 20, 1L << 20);
}

// The process id keeps two runs at the same time off each other's file. Within one process every
// call gives the same path, so the destructor and both benchmarks name the same file.
std::string scratchPath()
{
    return std::filesystem::temp_directory_path().string() + "/vh-bench-files-" + std::to_string(getpid());
}

// A player with the device's file system and its VM core.
struct FilesBench {
    // The order matters: the collector is built on the heap instance, the player on the collector,
    // and the core on the player. The root is registered before the first object is stored in
    // kept, so each object is covered from the moment it is assigned.
    FilesBench()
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
        roots = std::make_unique<VHgc::GCRoot>(gc.get(), &kept, sizeof kept);
        kept.context = SecurityContext::create(gc.get(), this, 10);
        kept.toplevel = core->newToplevel(kept.context, 100);
        ClassClosure* fileClass = kept.toplevel->platformClass(platformlib::classes::File);
        // Slot 0 holds the class itself and the arguments follow it, so the count given to
        // construct leaves slot 0 out: two atoms here go with a count of 1, and the one-atom
        // arrays below with 0.
        Atom fileArgs[2]
            = { fileClass->toAtom(), core->newStringUTF8OrEmpty(scratchPath().c_str())->toAtom() };
        kept.file = atomPointer<FileObject>(fileClass->construct(1, fileArgs));
        ClassClosure* streamClass = kept.toplevel->platformClass(platformlib::classes::FileStream);
        Atom none[1] = { streamClass->toAtom() };
        kept.stream = atomPointer<FileStreamObject>(streamClass->construct(0, none));
        ClassClosure* bytesClass = kept.toplevel->builtinClass(builtinlib::classes::ByteArray);
        Atom noBytes[1] = { bytesClass->toAtom() };
        kept.chunk = atomPointer<ByteArrayObject>(bytesClass->construct(0, noBytes));
        // The low byte of i * 31 runs through all 256 values before it repeats (i = 9 gives 279,
        // stored as 23). The stdio benchmark fills its chunk the same way.
        std::vector<uint8_t> fill(kChunk);
        for (uint32_t i = 0; i < kChunk; ++i)
            fill[i] = uint8_t(i * 31);
        kept.chunk->store().write(fill.data(), kChunk);
    }
    // The resets are written out because members would otherwise be destroyed after this body,
    // when the heap is already gone. They run from the root back to the frame, the reverse of
    // their construction.
    ~FilesBench()
    {
        roots.reset();
        core.reset();
        player.reset();
        ObjectCreators::install(nullptr);
        ExecutionManager::install(nullptr);
        gc.reset();
        frame.reset();
        VHgc::GCHeap::destroy();
        std::filesystem::remove(scratchPath());
    }

    // Held by value and declared ahead of player, which is given its address.
    CTGlobals globals;
    std::unique_ptr<VHgc::EnterFrame> frame;
    std::unique_ptr<VHgc::GC> gc;
    std::unique_ptr<CorePlayer> player;
    std::unique_ptr<PlayerTvmCore> core;
    // Plain pointers in one block, so that the single root over its address and size covers them
    // all. A collected object stored in a field outside this block would not be covered by that
    // root.
    struct Kept {
        SecurityContext* context = nullptr;
        PlayerToplevel* toplevel = nullptr;
        FileObject* file = nullptr;
        FileStreamObject* stream = nullptr;
        ByteArrayObject* chunk = nullptr;
    } kept;
    std::unique_ptr<VHgc::GCRoot> roots;
};

void BM_FileStream_WriteRead(benchmark::State& state)
{
    // Built ahead of the loop, so starting the player and making the objects are not timed.
    FilesBench bench;
    FileStreamObject* stream = bench.kept.stream;
    ByteArrayObject* chunk = bench.kept.chunk;
    uint64_t read = 0;
    for (auto _ : state) {
        stream->open(bench.kept.file, bench.core->newStringLatin1("write"));
        for (long done = 0; done < totalBytes(); done += kChunk)
            stream->writeBytes(chunk, 0, kChunk);
        stream->close();
        stream->open(bench.kept.file, bench.core->newStringLatin1("read"));
        for (long done = 0; done < totalBytes(); done += kChunk) {
            // The one chunk is the source of the writes and the target of the reads, so its
            // position is put back to the start before each read.
            chunk->store().setPosition(0);
            stream->readBytes(chunk, 0, kChunk);
            read += kChunk;
        }
        stream->close();
    }
    benchmark::DoNotOptimize(read);
    // Times 2 because each iteration writes the whole size and reads it again: 128 MB, or 2 MB in
    // a smoke run.
    state.SetBytesProcessed(int64_t(state.iterations()) * totalBytes() * 2);
}
BENCHMARK(BM_FileStream_WriteRead)->Unit(benchmark::kMillisecond);

void BM_Stdio_WriteRead(benchmark::State& state)
{
    std::vector<uint8_t> chunk(kChunk);
    for (uint32_t i = 0; i < kChunk; ++i)
        chunk[i] = uint8_t(i * 31);
    const std::string path = scratchPath();
    uint64_t read = 0;
    for (auto _ : state) {
        FILE* out = std::fopen(path.c_str(), "wb");
        for (long done = 0; done < totalBytes(); done += kChunk)
            std::fwrite(chunk.data(), 1, kChunk, out);
        // Closing flushes what the C library still buffers, so that cost falls inside the timed
        // part and the data has left the buffer before the file is opened for reading.
        std::fclose(out);
        FILE* in = std::fopen(path.c_str(), "rb");
        for (long done = 0; done < totalBytes(); done += kChunk)
            read += std::fread(chunk.data(), 1, kChunk, in);
        std::fclose(in);
    }
    std::filesystem::remove(path);
    benchmark::DoNotOptimize(read);
    state.SetBytesProcessed(int64_t(state.iterations()) * totalBytes() * 2);
}
BENCHMARK(BM_Stdio_WriteRead)->Unit(benchmark::kMillisecond);

} // namespace
