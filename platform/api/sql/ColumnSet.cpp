// platform/api/sql/ColumnSet.cpp
#include "platform/api/sql/ColumnSet.h"

#include <sqlite3.h>

namespace sqlengine {

// Describes a statement's result columns and reads its rows, in place or as copies. SQLCell::of
// views one value of the engine's current row, and SQLRow::snapshot copies a whole row by passing
// each column through that view under a RowLock. The other SQLCell::of gives the same view of a
// copied value, so whatever consumes cells can treat both kinds of row alike.
ColumnSet ColumnSet::of(SqlDatabase& db, sqlite3_stmt* statement, bool afterDot)
{
    ColumnSet set;
    const int count = sqlite3_column_count(statement);
    set.columns.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const char* engineName = sqlite3_column_name(statement, i);
        std::string name = engineName ? engineName : "";
        if (afterDot) {
            // Only the first dot counts: "main.t.a" becomes "t.a" here, while the other branch
            // makes it "main_t_a".
            if (const size_t dot = name.find('.'); dot != std::string::npos)
                name.erase(0, dot + 1);
        } else {
            for (char& c : name) {
                if (c == '.')
                    c = '_';
            }
        }
        set.columns.push_back(Column { std::move(name), db.columnAffinity(statement, i) });
    }
    return set;
}

RowLock::RowLock(sqlite3_stmt* statement)
    : m_mutex(sqlite3_db_mutex(sqlite3_db_handle(statement)))
{
    // Entering a null mutex does nothing, and the connection's mutex is recursive, so engine calls
    // that take it themselves still work under this lock.
    sqlite3_mutex_enter(m_mutex);
}

RowLock::~RowLock()
{
    sqlite3_mutex_leave(m_mutex);
}

SQLCell SQLCell::of(sqlite3_stmt* statement, int i)
{
    // The column's own value: with the database lock held (RowLock) it may
    // be read as any value is.
    sqlite3_value* value = sqlite3_column_value(statement, i);
    SQLCell cell { SQLRow::kNull, 0, nullptr, 0, nullptr, 0 };
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        cell.storage = SQLRow::kInteger;
        cell.number = sqlite3_value_double(value);
        break;
    case SQLITE_FLOAT:
        cell.storage = SQLRow::kFloat;
        cell.number = sqlite3_value_double(value);
        break;
    case SQLITE_TEXT:
        cell.storage = SQLRow::kText;
        cell.text = static_cast<const char16_t*>(sqlite3_value_text16(value));
        // The text16 call has to come first: it may convert the value to UTF-16, and bytes16 then
        // counts that form. "abc" is 6 bytes, so 3 code units.
        cell.textLength = cell.text ? size_t(sqlite3_value_bytes16(value)) / 2 : 0;
        break;
    case SQLITE_BLOB:
        cell.storage = SQLRow::kBlob;
        cell.bytes = static_cast<const uint8_t*>(sqlite3_value_blob(value));
        cell.byteCount = cell.bytes ? size_t(sqlite3_value_bytes(value)) : 0;
        break;
    default:
        break;
    }
    return cell;
}

SQLCell SQLCell::of(const SQLRow::Value& value)
{
    SQLCell cell { SQLRow::kNull, 0, nullptr, 0, nullptr, 0 };
    cell.storage = value.storage;
    cell.number = value.number;
    cell.text = value.text.data();
    cell.textLength = value.text.size();
    cell.bytes = value.blob.data();
    cell.byteCount = value.blob.size();
    return cell;
}

SQLRow SQLRow::snapshot(sqlite3_stmt* statement)
{
    SQLRow row;
    const int count = sqlite3_column_count(statement);
    row.values.resize(size_t(count));
    // An integer and the text "abc" give 12 * 2 for the columns, 8 for the number and 2 * (3 + 1)
    // for the text with its terminator, 40 in all.
    row.size = 12 * size_t(count);
    // Cells point into engine memory, so the lock has to cover the copying as well as the reading.
    const RowLock lock(statement);
    for (int i = 0; i < count; ++i) {
        Value& value = row.values[size_t(i)];
        const SQLCell cell = SQLCell::of(statement, i);
        value.storage = cell.storage;
        switch (cell.storage) {
        case kInteger:
        case kFloat:
            value.number = cell.number;
            row.size += 8;
            break;
        case kText:
            value.text.assign(cell.text ? cell.text : u"", cell.textLength);
            row.size += 2 * (value.text.size() + 1);
            break;
        case kBlob:
            if (cell.bytes)
                value.blob.assign(cell.bytes, cell.bytes + cell.byteCount);
            row.size += cell.byteCount;
            break;
        default:
            break;
        }
    }
    return row;
}

} // namespace sqlengine
