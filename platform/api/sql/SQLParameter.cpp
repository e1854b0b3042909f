// platform/api/sql/SQLParameter.cpp
#include "platform/api/sql/SQLParameter.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <ctime>

namespace sqlengine {

namespace {

// 'a', 'a' and 'b', 'a', 'b' and 'c': the way both failures list names.
void appendNameList(std::string& message, const std::vector<std::string>& names)
{
    // An empty list adds nothing, and the last of several names gets "and" in place of a comma.
    for (size_t i = 0; i < names.size(); ++i) {
        if (i == 0)
            message += "'" + names[i] + "'";
        else if (i + 1 < names.size())
            message += ", '" + names[i] + "'";
        else
            message += " and '" + names[i] + "'";
    }
}

// Fills failure for n parameters in the SQL against m values given, and returns its code. The
// detail's arguments are the two counts followed by the parameter names.
int countMismatch(sqlite3_stmt* statement, int n, size_t m, SqlDatabase::Failure& failure)
{
    failure = SqlDatabase::Failure {};
    failure.code = SQLITE_ERROR;
    failure.message = "Mismatch in parameter count. Found " + std::to_string(n) + " in SQL specified and "
        + std::to_string(m) + " value(s) set in parameters property.\n";
    failure.detail.id = 1004;
    failure.detail.arguments = { std::to_string(n), std::to_string(m) };
    // Parameter 1 starts the list; when it has no name the prefix is never
    // written, as the list's forms depend only on the position.
    for (int i = 1; i <= n; ++i) {
        // The name includes its prefix character, as in ":id"; a plain "?" has none and is left
        // out. Three parameters :a, :b and :c read "Expecting values for ':a', ':b' and ':c'".
        const char* name = sqlite3_bind_parameter_name(statement, i);
        if (!name)
            continue;
        if (i == 1)
            failure.message += std::string("Expecting values for '") + name + "'";
        else if (i < n)
            failure.message += std::string(", '") + name + "'";
        else
            failure.message += std::string(" and '") + name + "'";
        failure.detail.arguments.push_back(name);
    }
    return SQLITE_ERROR;
}

using Held = PreparedParameters::Held;

// The form record is bound in; unknown for what is not worth comparing (a
// date's day depends on the time zone at its bind, blobs are rare).
Held::Form formOf(const SQLParameter& record)
{
    switch (record.kind) {
    case SQLParameter::Kind::kInteger:
    case SQLParameter::Kind::kBoolean:
        return Held::Form::kInteger;
    case SQLParameter::Kind::kDouble:
        return Held::Form::kDouble;
    case SQLParameter::Kind::kNull:
        return Held::Form::kNull;
    case SQLParameter::Kind::kString:
    case SQLParameter::Kind::kXml:
    case SQLParameter::Kind::kXmlList:
        return Held::Form::kText;
    default:
        return Held::Form::kUnknown;
    }
}

bool holds(const Held& held, Held::Form form, const SQLParameter& record)
{
    // Differing forms never match, so the integer 1 held from an earlier bind does not stand for
    // the double 1.0.
    if (held.form != form)
        return false;
    switch (form) {
    case Held::Form::kInteger:
        return held.integer == record.integer;
    case Held::Form::kDouble:
        // Bit for bit: -0 is not 0, and a NaN is the same NaN.
        return std::memcmp(&held.number, &record.number, sizeof held.number) == 0;
    case Held::Form::kText:
        return held.text.size() == record.text.size()
            && std::memcmp(held.text.data(), record.text.data(), 2 * held.text.size()) == 0;
    case Held::Form::kNull:
        return true;
    // Dates and blobs end here: both sides are kUnknown and pass the form check, yet must count as
    // different so that they are bound again.
    default:
        return false;
    }
}

} // namespace

// Gives each record its 1-based parameter index, or fills failure and empties records. known
// caches name lookups by position in the list and must belong to this same statement, since an
// index means nothing in another one.
int matchParameters(sqlite3_stmt* statement, std::vector<SQLParameter>& records,
    SqlDatabase::Failure& failure, PreparedParameters* known)
{
    const int n = sqlite3_bind_parameter_count(statement);
    if (n == 0 && records.empty())
        return SQLITE_OK;
    // The engine's count is its highest parameter index, so "?5" alone asks for 5 values. With no
    // parameters but some records this check is skipped: named records are then reported as
    // missing below, and unnamed ones are refused by the engine at the bind.
    if (n != 0 && size_t(n) != records.size()) {
        const int rc = countMismatch(statement, n, records.size(), failure);
        records.clear();
        return rc;
    }
    std::vector<std::string> missing;
    for (size_t place = 0; place < records.size(); ++place) {
        SQLParameter& record = records[place];
        if (!record.name) {
            // A record without a name arrives with a zero-based position: 0 becomes parameter 1.
            // Running this twice over the same records would shift them again.
            record.index += 1;
            continue;
        }
        if (known && place < known->found.size() && known->found[place].first == *record.name) {
            record.index = known->found[place].second;
        } else {
            // Index 0 means the statement has no such name. That answer is cached too, so a
            // repeated call reports the name again without a lookup.
            record.index = sqlite3_bind_parameter_index(statement, record.name->c_str());
            if (known) {
                if (place >= known->found.size())
                    known->found.resize(place + 1);
                known->found[place] = { *record.name, record.index };
            }
        }
        if (record.index == 0)
            missing.push_back(*record.name);
    }
    if (missing.empty())
        return SQLITE_OK;
    failure = SqlDatabase::Failure {};
    failure.code = SQLITE_ERROR;
    appendNameList(failure.message, missing);
    failure.message += " parameter name(s) found in parameters property but not in the SQL specified.";
    failure.detail.id = 1003;
    // The names are moved out here, so the message has to be built from them first.
    failure.detail.arguments = std::move(missing);
    records.clear();
    return SQLITE_ERROR;
}

// Converts milliseconds since 1970 to a Julian day of the local clock time, so the result depends
// on the time zone in force. In UTC, 0 gives 2440587.5.
double julianDayOfTime(double ms)
{
    int year = 0, month = 1, day = 0, hours = 0, minutes = 0, seconds = 0, millis = 0;
    // NaN, infinities and times beyond the script date range skip the conversion and keep the
    // initial fields, which come out as 1721058.5.
    if (std::isfinite(ms) && std::fabs(ms) <= 8.64e15) {
        const double t = std::trunc(ms) + 0.0; // a negative zero becomes zero
        // Rounding down keeps the milliseconds from going negative before 1970: -1 is second -1
        // plus 999 ms.
        const double whole = std::floor(t / 1000);
        const auto secondsSinceEpoch = std::time_t(whole);
        std::tm fields {};
        localtime_r(&secondsSinceEpoch, &fields);
        year = fields.tm_year + 1900;
        month = fields.tm_mon + 1;
        day = fields.tm_mday;
        hours = fields.tm_hour;
        minutes = fields.tm_min;
        seconds = fields.tm_sec;
        millis = int(t - whole * 1000);
    }
    // The proleptic Gregorian Julian day of the engine's date functions.
    int y = year, m = month;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year. January 1970 is handled as month 13 of 1969.
    if (m <= 2) {
        y--;
        m += 12;
    }
    const int a = y / 100;
    const int b = 2 - a + a / 4;
    const int x1 = 36525 * (y + 4716) / 100;
    const int x2 = 306001 * (m + 1) / 10000;
    // Julian days begin at noon, hence the half: midnight falls on a .5 value.
    const double dayStart = (x1 + x2 + day + b) - 1524.5;
    return dayStart + (hours * 3600.0 + minutes * 60.0 + seconds + millis / 1000.0) / 86400.0;
}

// Matches the records to parameters, then binds them in order, stopping at the first refusal;
// values bound before that stay bound. With known, a value the statement already holds is skipped,
// which is right only while every bind or clearing of this statement's parameters is reflected in
// known.
int bindParameters(sqlite3_stmt* statement, std::vector<SQLParameter>& records, SqlDatabase::Failure& failure,
    PreparedParameters* known)
{
    if (const int rc = matchParameters(statement, records, failure, known); rc != SQLITE_OK)
        return rc;
    int rc = SQLITE_OK;
    // Indexes the statement does not have (the engine refuses them) are
    // not kept.
    const int count = known ? sqlite3_bind_parameter_count(statement) : 0;
    // Parameter indexes start at 1, so 2 parameters need 3 entries and entry 0 stays unused.
    if (known && known->held.size() < size_t(count) + 1)
        known->held.resize(size_t(count) + 1);
    for (const SQLParameter& record : records) {
        const int i = record.index;
        const Held::Form form = formOf(record);
        Held* held = nullptr;
        if (known && i > 0 && i <= count) {
            held = &known->held[size_t(i)];
            if (holds(*held, form, record))
                continue;
            // Whatever happens below, until it succeeds the engine's value
            // is not known.
            held->form = Held::Form::kUnknown;
        }
        switch (record.kind) {
        case SQLParameter::Kind::kInteger:
        case SQLParameter::Kind::kBoolean:
            rc = sqlite3_bind_int(statement, i, record.integer);
            break;
        case SQLParameter::Kind::kDouble:
            rc = sqlite3_bind_double(statement, i, record.number);
            break;
        case SQLParameter::Kind::kDate:
            rc = sqlite3_bind_double(statement, i, julianDayOfTime(record.number));
            break;
        case SQLParameter::Kind::kBlob:
            // SQLITE_TRANSIENT makes the engine take its own copy, so the record may be changed or
            // freed once the call returns.
            rc = sqlite3_bind_blob(
                statement, i, record.blob.data(), int(record.blob.size()), SQLITE_TRANSIENT);
            break;
        case SQLParameter::Kind::kNull:
            rc = sqlite3_bind_null(statement, i);
            break;
        case SQLParameter::Kind::kString:
        case SQLParameter::Kind::kXml:
        case SQLParameter::Kind::kXmlList:
            // The length is in bytes, two for each code unit. c_str() is never null, so an empty
            // string is bound as empty text and not as NULL.
            rc = sqlite3_bind_text16(
                statement, i, record.text.c_str(), int(record.text.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        if (rc != SQLITE_OK) {
            // The message is copied at once, because the engine's text lasts only until a later
            // call on the connection.
            const std::string message = sqlite3_errmsg(sqlite3_db_handle(statement));
            failure = SqlDatabase::Failure { rc, message, StatementRules::detailOf(message) };
            break;
        }
        // Recorded only after the engine accepted the value. For a date or blob the form stays
        // kUnknown, so the next call binds it again.
        if (held) {
            held->form = form;
            held->integer = record.integer;
            held->number = record.number;
            if (form == Held::Form::kText)
                held->text = record.text;
        }
    }
    return rc;
}

} // namespace sqlengine
