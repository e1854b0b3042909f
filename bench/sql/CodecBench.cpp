// bench/sql/CodecBench.cpp
//
// 100,000 rows inserted in one transaction and then selected back, through
// the SQL engine side (the page codec's file layer with a key, statements
// prepared under the statement rules) beside the system's database engine
// writing the same rows to a plain file with the same page format. Both use
// the same page size, journal and synchronous setting; read the ratio of
// the two times (the aim is 1.5 at most).
//
// The rows' columns (a row id, TEXT, BLOB) are ones whose values the stock
// engine already stores as the rules say. A table with columns the rules
// convert (INTEGER, DATE) pays for one conversion trigger a row, the stock
// engine having no hook in its affinities: BM_ConvertedColumnsInsertSelect
// measures that beside the same plain run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "bench/BenchSmoke.h"
#include "platform/api/sql/SqlDatabase.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const uint8_t kKey[16] = { 'b', 'e', 'n', 'c', 'h', ' ', 'k', 'e', 'y' };
constexpr const char* kSchema
    = "CREATE TABLE scoops (id INTEGER PRIMARY KEY, flavour TEXT, note TEXT, tag BLOB)";
constexpr const char* kConvertedSchema
    = "CREATE TABLE scoops (id INTEGER PRIMARY KEY, flavour TEXT, note INTEGER, tag DATE)";
constexpr const char* kInsert = "INSERT INTO scoops (flavour, note, tag) VALUES (?1, ?2, ?3)";
constexpr const char* kSelect = "SELECT flavour, note, tag FROM scoops";

std::string scratchFile()
{
    char pattern[] = "/tmp/vh-bench-sql-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp") + "/bench.db";
}

int64_t rowCount()
{
    return vhbench::smokeOr(100000, 200);
}

// The rows, written and read back through a prepared statement of db.
template <class Prepare, class Step> int64_t insertAndSelect(sqlite3* db, Prepare&& prepare, Step&& step)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = prepare(kInsert);
    const int64_t rows = rowCount();
    for (int64_t i = 0; i < rows; ++i) {
        sqlite3_bind_text(insert, 1, "strawberry", -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 2, i);
        sqlite3_bind_double(insert, 3, 2455625.5 + double(i % 365));
        step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    int64_t sum = 0;
    sqlite3_stmt* select = prepare(kSelect);
    while (step(select) == SQLITE_ROW)
        sum += sqlite3_column_int64(select, 1);
    sqlite3_finalize(select);
    return sum;
}

void codecInsertSelect(benchmark::State& state, const char* schema)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = scratchFile();
        sqlengine::SqlDatabase::Failure failure;
        auto db = sqlengine::SqlDatabase::open(
            path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kKey, 9, failure);
        if (!db) {
            state.SkipWithError(failure.message.c_str());
            return;
        }
        db->exec(schema);
        state.ResumeTiming();
        const int64_t sum = insertAndSelect(
            db->handle(),
            [&](const char* sql) {
                sqlite3_stmt* statement = nullptr;
                db->prepare(sql, true, &statement);
                return statement;
            },
            [&](sqlite3_stmt* statement) { return db->step(statement); });
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        db.reset();
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rowCount());
}
void BM_CodecInsertSelect(benchmark::State& state)
{
    codecInsertSelect(state, kSchema);
}
BENCHMARK(BM_CodecInsertSelect)->Unit(benchmark::kMillisecond);

void BM_ConvertedColumnsInsertSelect(benchmark::State& state)
{
    codecInsertSelect(state, kConvertedSchema);
}
BENCHMARK(BM_ConvertedColumnsInsertSelect)->Unit(benchmark::kMillisecond);

void BM_PlainEngineInsertSelect(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = scratchFile();
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // The codec's page format: the same usable bytes a page.
        int reserve = 32;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        state.ResumeTiming();
        const int64_t sum = insertAndSelect(
            db,
            [&](const char* sql) {
                sqlite3_stmt* statement = nullptr;
                sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
                return statement;
            },
            [](sqlite3_stmt* statement) { return sqlite3_step(statement); });
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        sqlite3_close(db);
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rowCount());
}
BENCHMARK(BM_PlainEngineInsertSelect)->Unit(benchmark::kMillisecond);

} // namespace
