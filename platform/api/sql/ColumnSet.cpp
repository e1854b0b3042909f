// platform/api/sql/ColumnSet.cpp
#include "platform/api/sql/ColumnSet.h"

#include <sqlite3.h>

namespace sqlengine {

ColumnSet ColumnSet::of(SqlDatabase& db, sqlite3_stmt* statement, bool afterDot)
{
    ColumnSet set;
    const int count = sqlite3_column_count(statement);
    set.columns.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const char* engineName = sqlite3_column_name(statement, i);
        std::string name = engineName ? engineName : "";
        if (afterDot) {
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

SQLRow SQLRow::snapshot(sqlite3_stmt* statement)
{
    SQLRow row;
    const int count = sqlite3_column_count(statement);
    row.values.resize(size_t(count));
    row.size = 12 * size_t(count);
    for (int i = 0; i < count; ++i) {
        Value& value = row.values[size_t(i)];
        const int type = sqlite3_column_type(statement, i);
        switch (type) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            value.storage = type == SQLITE_INTEGER ? kInteger : kFloat;
            value.number = sqlite3_column_double(statement, i);
            row.size += 8;
            break;
        case SQLITE_TEXT: {
            value.storage = kText;
            const auto* units = static_cast<const char16_t*>(sqlite3_column_text16(statement, i));
            const int bytes = sqlite3_column_bytes16(statement, i);
            if (units)
                value.text.assign(units, size_t(bytes) / 2);
            row.size += 2 * (value.text.size() + 1);
            break;
        }
        case SQLITE_BLOB: {
            value.storage = kBlob;
            const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, i));
            const int length = sqlite3_column_bytes(statement, i);
            if (bytes)
                value.blob.assign(bytes, bytes + length);
            row.size += size_t(length);
            break;
        }
        default:
            value.storage = kNull;
        }
    }
    return row;
}

} // namespace sqlengine
