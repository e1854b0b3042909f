// bench/sql/StatementBench.cpp
//
// 10,000 prepared inserts with parameters and a 10,000-row select through
// the statement execution that SQLStatement's execute and next run (the
// statement prepared once and reused, the parameters matched by name and
// bound, every row copied out as a snapshot and handed on in batches of
// 51,200 bytes), beside the same work done with direct engine calls on the
// same kind of database (UTF-16, as a script connection makes it). Read the
// ratio of the two times (the aim is 1.5 at most).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "bench/BenchSmoke.h"
#include "bench/sql/InsertSelectRows.h"
#include "platform/api/sql/StatementExecution.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// Named: the folder's benchmarks are built as one unit.
namespace statementbench {

constexpr const char* kSchema = "CREATE TABLE scoops (flavour TEXT, tag BLOB)";
// A connection opened by script code makes its new databases UTF-16; the
// same here, so that each side stores and reads text as the script's does.
constexpr const char* kUtf16 = "PRAGMA encoding = 'UTF-16'";

std::string scratchFile()
{
    char pattern[] = "/tmp/vh-bench-stmt-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp") + "/bench.db";
}

int64_t rowCount()
{
    return vhbench::smokeOr(10000, 100);
}

void removeScratch(const std::string& path)
{
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

void BM_StatementExecutionInsertSelect(benchmark::State& state)
{
    using sqlengine::SQLParameter;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = scratchFile();
        sqlengine::SqlDatabase::Failure failure;
        auto db = sqlengine::SqlDatabase::open(
            path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr, 0, failure);
        if (!db) {
            state.SkipWithError(failure.message.c_str());
            return;
        }
        db->exec(kUtf16);
        db->exec(kSchema);
        state.ResumeTiming();
        db->exec("BEGIN");
        sqlengine::StatementExecution insert;
        const int64_t rows = rowCount();
        for (int64_t i = 0; i < rows; ++i) {
            sqlengine::StatementExecution::Request request;
            request.text = u"INSERT INTO scoops (flavour, tag) VALUES (:flavour, :tag)";
            SQLParameter flavour;
            flavour.name = ":flavour";
            flavour.kind = SQLParameter::Kind::kString;
            flavour.text = u"strawberry";
            SQLParameter tag;
            tag.name = ":tag";
            tag.kind = SQLParameter::Kind::kInteger;
            tag.integer = int32_t(i);
            request.parameters.reserve(2);
            request.parameters.push_back(std::move(flavour));
            request.parameters.push_back(std::move(tag));
            insert.perform(db.get(), request);
        }
        db->exec("COMMIT");
        sqlengine::StatementExecution select;
        sqlengine::StatementExecution::Request request;
        request.text = u"SELECT flavour, tag FROM scoops";
        double sum = 0;
        int64_t read = 0;
        bool flavours = true;
        request.rows = [&](const sqlengine::ColumnSet&, std::vector<sqlengine::SQLRow>&& batch) {
            for (const sqlengine::SQLRow& row : batch) {
                sum += row.values[1].number;
                flavours = flavours && row.values[0].text == sqlbench::kFlavour;
            }
            read += int64_t(batch.size());
        };
        select.perform(db.get(), request);
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        db.reset();
        removeScratch(path);
        if (read != rows || sum != sqlbench::expectedTagSum(rows) || !flavours) {
            state.SkipWithError("the rows read differ from those inserted");
            return;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rowCount());
}
BENCHMARK(BM_StatementExecutionInsertSelect)->Unit(benchmark::kMillisecond);

void BM_DirectEngineInsertSelect(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = scratchFile();
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, kUtf16, nullptr, nullptr, nullptr);
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare16_v2(
            db, u"INSERT INTO scoops (flavour, tag) VALUES (:flavour, :tag)", -1, &insert, nullptr);
        const int64_t rows = rowCount();
        for (int64_t i = 0; i < rows; ++i) {
            sqlite3_bind_text16(insert, sqlite3_bind_parameter_index(insert, ":flavour"), u"strawberry", -1,
                SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, sqlite3_bind_parameter_index(insert, ":tag"), int(i));
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare16_v2(db, u"SELECT flavour, tag FROM scoops", -1, &select, nullptr);
        double sum = 0;
        int64_t read = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            // The same copies a row's snapshot takes.
            const auto* units = static_cast<const char16_t*>(sqlite3_column_text16(select, 0));
            std::u16string flavour(units, size_t(sqlite3_column_bytes16(select, 0)) / 2);
            benchmark::DoNotOptimize(flavour);
            sum += sqlite3_column_double(select, 1);
            ++read;
        }
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        bool same = read == rows && sum == sqlbench::expectedTagSum(rows);
        // The texts, read again outside the time.
        bool flavours = sqlite3_reset(select) == SQLITE_OK;
        while (flavours && sqlite3_step(select) == SQLITE_ROW) {
            const auto* units = static_cast<const char16_t*>(sqlite3_column_text16(select, 0));
            flavours
                = std::u16string(units, size_t(sqlite3_column_bytes16(select, 0)) / 2) == sqlbench::kFlavour;
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        removeScratch(path);
        if (!same || !flavours) {
            state.SkipWithError("the rows read differ from those inserted");
            return;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rowCount());
}
BENCHMARK(BM_DirectEngineInsertSelect)->Unit(benchmark::kMillisecond);

} // namespace statementbench
