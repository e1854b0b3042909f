// platform/api/sql/ColumnSet.h
//
// ColumnSet: the result columns of one prepared statement, each with the
// name its rows' items get and its declared affinity; and SQLRow, one row
// copied out of the engine on the thread that steps, so that another
// thread can turn it into script values later.
#pragma once

#include "platform/api/sql/SqlDatabase.h"

#include <cstddef>
#include <string>
#include <vector>

namespace sqlengine {

struct ColumnSet {
    struct Column {
        std::string name;
        Affinity affinity = Affinity::kNone;
    };
    std::vector<Column> columns;

    // Item names replace every '.' with '_' ("t.a" is "t_a"); schema rows
    // keep the text after the first '.' ("t.a" is "a").
    static ColumnSet of(SqlDatabase& db, sqlite3_stmt* statement, bool afterDot);
};

struct SQLRow {
    // The engine's storage classes.
    enum StorageClass { kInteger = 1, kFloat = 2, kText = 3, kBlob = 4, kNull = 5 };
    struct Value {
        StorageClass storage = kNull;
        double number = 0; // integers and floats alike
        std::u16string text;
        std::vector<uint8_t> blob;
    };
    std::vector<Value> values;
    // 12 bytes a column and the bytes of its copied values: what row
    // batches are counted in.
    size_t size = 0;

    static SQLRow snapshot(sqlite3_stmt* statement);
};

// One value of a row seen in place: in the engine's current row (text and
// bytes valid until the statement steps, resets or is finalized) or in a
// snapshot (valid while the snapshot lives). Both kinds of row are turned
// into script values through this one view.
// No member initializers: a row's array of cells costs nothing until each
// is read (of() fills every field).
struct SQLCell {
    SQLRow::StorageClass storage;
    double number; // integers and floats alike
    const char16_t* text;
    size_t textLength; // code units
    const uint8_t* bytes;
    size_t byteCount;

    // Column i of the statement's current row, read under a RowLock.
    static SQLCell of(sqlite3_stmt* statement, int i);
    static SQLCell of(const SQLRow::Value& value);
};

// The statement's database lock, held while one row's cells are read and
// used: each value is then read without taking the lock again (the
// engine's column calls take it once each). A handle opened without the
// engine's mutex (its owner serialises every use) has none to take.
class RowLock {
public:
    explicit RowLock(sqlite3_stmt* statement);
    ~RowLock();
    RowLock(const RowLock&) = delete;
    RowLock& operator=(const RowLock&) = delete;

private:
    sqlite3_mutex* m_mutex;
};

} // namespace sqlengine
