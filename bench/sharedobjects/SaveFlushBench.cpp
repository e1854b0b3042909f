// bench/sharedobjects/SaveFlushBench.cpp
//
// Flushing a changed game save of 15,360 bytes (the slot file's whole
// image: header, name and members) beside SQLite committing the same bytes
// as one row. Both are durable when they answer: the slot file is written
// to its own temporary file, synced, renamed over the old one and its
// folder synced; SQLite commits with synchronous=FULL and its rollback
// journal. Read the ratio of the two times; the disk dominates both.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ios/CTFileManager.h"
#include "player/sharedobjects/BigEndianWriter.h"
#include "player/sharedobjects/SharedObjectRecord.h"

namespace {

using namespace tvmplus;

constexpr size_t kSaveBytes = 15360;

// A record whose body is ready-made member bytes.
class SaveRecord final : public SharedObject {
public:
    using SharedObject::SharedObject;
    bool writeBody(BigEndianWriter& out) override
    {
        out.writeBytes(body.data(), int64_t(body.size()));
        return true;
    }
    bool readBody(BigEndianWriter&, int64_t) override { return true; }
    void resetData() override { body.clear(); }
    std::vector<uint8_t> body;
};

std::string scratchFolder()
{
    char pattern[] = "/tmp/vh-bench-saves-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "/tmp";
}

void BM_SlotFileFlush(benchmark::State& state)
{
    const std::string root = scratchFolder();
    CTFileManager::setHostRoot(root.c_str());
    {
        CTFileManager files;
        SharedObjectList list(nullptr, files);
        SharedObjectRequest request;
        request.movieUrl = "app:/game.qmv";
        request.sandboxType = 5;
        request.name = "s1";
        request.hasLocalPath = true;
        request.localPath = "/";
        SharedObjectPaths paths;
        if (!SharedObjectStore::resolvePaths(request, list.roots(), paths)) {
            state.SkipWithError("no store paths");
            return;
        }
        SaveRecord record(list, paths, "s1", SharedObject::kPersistent | SharedObject::kLocal);
        list.add(&record);
        // The image is the body and 20 bytes of header and name.
        record.body.assign(kSaveBytes - 20, 0x41);
        uint8_t counter = 0;
        for (auto _ : state) {
            record.body[100] = ++counter;
            if (record.flush(false, 15360) != 1)
                state.SkipWithError("flush failed");
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSaveBytes));
    }
    CTFileManager::setHostRoot(nullptr);
    std::filesystem::remove_all(root);
}

void BM_SqliteCommit(benchmark::State& state)
{
    const std::string root = scratchFolder();
    sqlite3* db = nullptr;
    if (sqlite3_open((root + "/saves.db").c_str(), &db) != SQLITE_OK) {
        state.SkipWithError("sqlite3_open");
        return;
    }
    sqlite3_exec(db, "PRAGMA synchronous=FULL; CREATE TABLE saves(slot TEXT PRIMARY KEY, data BLOB);",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO saves VALUES('s1', ?)", -1, &insert, nullptr);
    std::vector<uint8_t> bytes(kSaveBytes, 0x41);
    uint8_t counter = 0;
    for (auto _ : state) {
        bytes[100] = ++counter;
        sqlite3_bind_blob(insert, 1, bytes.data(), int(bytes.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            state.SkipWithError("sqlite3_step");
        sqlite3_reset(insert);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSaveBytes));
    sqlite3_finalize(insert);
    sqlite3_close(db);
    std::filesystem::remove_all(root);
}

BENCHMARK(BM_SlotFileFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteCommit)->Unit(benchmark::kMicrosecond);

} // namespace
