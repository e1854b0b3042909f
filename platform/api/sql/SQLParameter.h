// platform/api/sql/SQLParameter.h
//
// SQLParameter: one value of a statement's parameters object, copied out
// of script values on the player's thread so that binding touches no
// script object. Matching follows the statement's own parameters: named
// values by their full name as the SQL writes it (prefix included),
// positional keys 0, 1, 2 ... to parameters 1, 2, 3 ...; a count or a name
// that does not fit fails before anything is bound.
#pragma once

#include "platform/api/sql/SqlDatabase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sqlengine {

struct SQLParameter {
    enum class Kind { kInteger, kDouble, kString, kBlob, kNull, kBoolean, kDate, kXml, kXmlList };

    std::optional<std::string> name; // a named parameter's key (UTF-8)
    int32_t index = -1; // positional: the 0-based key, later the 1-based SQL index
    Kind kind = Kind::kNull;
    int32_t integer = 0; // integer and boolean
    double number = 0; // double; a date's time value in milliseconds
    std::u16string text; // string, XML and XMLList
    std::vector<uint8_t> blob;
};

// What is known of one prepared statement's parameters (cleared when it is
// prepared again): the SQL index each named record was found at, by the
// record's place, so that the same names at the next execute are not
// looked up again; and the value each SQL parameter holds, as the engine
// keeps a statement's bindings from one run to the next, so that a value
// the same as the one bound is not bound (copied) again.
struct PreparedParameters {
    std::vector<std::pair<std::string, int>> found;
    struct Held {
        enum class Form { kUnknown, kInteger, kDouble, kText, kNull };
        Form form = Form::kUnknown;
        int32_t integer = 0;
        double number = 0;
        std::u16string text;
    };
    std::vector<Held> held; // by SQL index
    void clear()
    {
        found.clear();
        held.clear();
    }
};

// Fills index of every record from statement's parameters; 0, or 1 with
// failure filled (detail 1004 for a count mismatch, 1003 for names the SQL
// does not have).
int matchParameters(sqlite3_stmt* statement, std::vector<SQLParameter>& records,
    SqlDatabase::Failure& failure, PreparedParameters* known = nullptr);
// matchParameters, then every record bound at its index; the first failing
// bind's code.
int bindParameters(sqlite3_stmt* statement, std::vector<SQLParameter>& records, SqlDatabase::Failure& failure,
    PreparedParameters* known = nullptr);
// The Julian day number a date is stored as: the local-time fields of time
// value ms (NaN, infinite or beyond 8.64e15: every field 0, month 1).
double julianDayOfTime(double ms);

} // namespace sqlengine
