// platform/api/sql/DatabaseOpening.h
//
// The engine's half of opening and attaching a database file: the handle
// made and configured, the file probed (a wrong key or a file that is not
// a database fails here, not at the first statement), and the user
// version a new file gets (3200000: the files this system makes). Also
// the pragmas a connection reads and writes as numbers.
#pragma once

#include "platform/api/sql/SqlDatabase.h"

#include <memory>
#include <optional>

namespace sqlengine {

constexpr int32_t kOwnUserVersion = 3200000;

struct OpenRequest {
    std::string path; // ":memory:" or empty: in memory
    int flags = 0; // from openModeFlags
    bool existed = false; // the file was there before the open
    std::optional<std::vector<uint8_t>> key;
    bool autoCompact = false;
    int32_t pageSize = 1024;
    // Every use of the handle is serialised by its owner (a synchronous
    // connection's, made in place on the thread that waits for it): the
    // handle is opened without the engine's own per-connection mutex,
    // which every bind, step and column read would otherwise take.
    bool serialisedByOwner = false;
};

struct OpenOutcome {
    std::unique_ptr<SqlDatabase> database; // null on failure
    SqlDatabase::Failure failure;
    int32_t userVersion = 0; // the file's own, or the one it was given
};

OpenOutcome openDatabase(const OpenRequest& request);

// The ATTACH of path as name, with the database's conversions brought up
// to date and a new file stamped; 0 or the failure (an engine failure to
// attach is 14, "unable to open").
int attachDatabase(SqlDatabase& db, const std::string& path, const std::string& name, bool existed,
    const std::optional<std::vector<uint8_t>>& key, SqlDatabase::Failure& failure);

// "PRAGMA name = value"; the engine's code.
int writePragma(SqlDatabase& db, const std::string& name, int64_t value);
// "PRAGMA name": its first column as an integer, 0 when no row came.
int64_t readPragma(SqlDatabase& db, const std::string& name);

} // namespace sqlengine
