// platform/api/sql/StatementRules.cpp
#include "platform/api/sql/StatementRules.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <regex>
#include <strings.h>

namespace sqlengine {

namespace {

// The detail starts with an empty argument list; a case of judge whose refusal carries arguments,
// such as SAVEPOINT, fills them in afterwards.
Refusal refusal(const char* message, int32_t detail)
{
    return Refusal { message, ErrorDetail { detail, {} } };
}

// The authorizer passes null for an argument that an action does not have, so null is answered
// with false. Only the first seven characters count, in either case: "SQLITE_Master" is an engine
// table, while "sqlite" is not, as its end is compared with the underscore.
bool engineTable(const char* name)
{
    return name && strncasecmp(name, "sqlite_", 7) == 0;
}

// "no such table: 'name'" (or view), qualified by the database when the
// statement names one other than main.
Refusal missing(const char* kind, int32_t detail, const char* database, const char* name)
{
    Refusal r;
    r.detail.id = detail;
    r.message = std::string("no such ") + kind + ": '";
    // Null, main and temp all leave the name unqualified. With database "other" and name
    // "sqlite_master" the message ends in 'other.sqlite_master' and the detail has two arguments;
    // with "main" it ends in 'sqlite_master' and there is one. Both pointers are tested by the
    // callers' engineTable call or here, so name must not be null.
    if (database && std::strcmp(database, "main") != 0 && std::strcmp(database, "temp") != 0) {
        r.message += std::string(database) + "." + name + "'";
        r.detail.arguments = { database, name };
    } else {
        r.message += std::string(name) + "'";
        r.detail.arguments = { name };
    }
    return r;
}

} // namespace

// While a statement with one of these actions compiles, the engine also reports writes to its own
// schema table, which judge answers with kEngineTableUse. This list is what tells such writes from
// an application's. Virtual tables and ANALYZE are absent because judge refuses them outright.
bool StatementRules::isSchemaChange(int action)
{
    switch (action) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX:
        return true;
    default:
        return false;
    }
}

// Each action is judged by itself, with no memory of the earlier ones of the same statement;
// putting the verdicts together is left to the caller. out is written for every verdict except
// kAllow, where it keeps what it held.
StatementRules::Verdict StatementRules::judge(
    int action, const char* first, const char* second, const char* database, Refusal& out)
{
    switch (action) {
    case SQLITE_ANALYZE:
        out = refusal("ANALYZE is not allowed in SQL.", 2051);
        return Verdict::kRefuse;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        out = refusal("ATTACH is not allowed from SQL.", 2053);
        return Verdict::kRefuse;
    case SQLITE_TRANSACTION:
        // The engine names the operation in the first argument. END is reported as COMMIT and so
        // gets the COMMIT refusal; whatever is neither BEGIN nor COMMIT, null included, is
        // answered as ROLLBACK.
        if (first && std::strcmp(first, "BEGIN") == 0)
            out = refusal("BEGIN is not allowed in SQL.", 2083);
        else if (first && std::strcmp(first, "COMMIT") == 0)
            out = refusal("COMMIT is not allowed in SQL.", 2084);
        else
            out = refusal("ROLLBACK is not allowed in SQL.", 2085);
        return Verdict::kRefuse;
    case SQLITE_SAVEPOINT:
        // For savepoints the engine's word BEGIN means that one is opened, hence the SAVEPOINT
        // text. These two refusals carry the keyword as an argument; a rollback to a savepoint
        // shares id 2085 with the plain ROLLBACK and carries none.
        if (first && std::strcmp(first, "BEGIN") == 0) {
            out = refusal("SAVEPOINT is not allowed in SQL.", 2506);
            out.detail.arguments = { "SAVEPOINT" };
        } else if (first && std::strcmp(first, "RELEASE") == 0) {
            out = refusal("RELEASE is not allowed in SQL.", 2507);
            out.detail.arguments = { "RELEASE" };
        } else {
            out = refusal("ROLLBACK is not allowed in SQL.", 2085);
        }
        return Verdict::kRefuse;
    case SQLITE_PRAGMA:
        out = refusal("PRAGMA is not allowed in SQL.", 2005);
        return Verdict::kRefuse;
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        out = refusal("CREATE VIRTUAL TABLE is not allowed in SQL.", 2038);
        return Verdict::kRefuse;
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
        // The engine reserves the "sqlite_" prefix, so such a view is answered as one that does
        // not exist, with the view wording and id 2058 instead of the table's 2013.
        if (engineTable(first)) {
            out = missing("view", 2058, database, first);
            return Verdict::kEngineTableTarget;
        }
        return Verdict::kAllow;
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        // This verdict is not final. CREATE TABLE t(a) is reported with an INSERT on sqlite_master
        // too and has to pass, while SELECT * FROM sqlite_master reports a READ of the same table
        // and has to fail. out is filled already, so that the refusal is at hand if the statement
        // proves to be no schema change.
        if (engineTable(first)) {
            out = missing("table", 2013, database, first);
            return Verdict::kEngineTableUse;
        }
        return Verdict::kAllow;
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER: {
        // The table is the second argument of an index, a trigger and an
        // alteration, the first of the others.
        const bool secondNamesTable = action == SQLITE_CREATE_INDEX || action == SQLITE_CREATE_TEMP_INDEX
            || action == SQLITE_CREATE_TRIGGER || action == SQLITE_CREATE_TEMP_TRIGGER
            || action == SQLITE_ALTER_TABLE;
        const char* table = secondNamesTable ? second : first;
        // An alteration has its database in the first argument, so the qualifier of the message is
        // taken from there.
        const char* db = action == SQLITE_ALTER_TABLE ? first : database;
        // These actions are schema changes themselves, so kEngineTableUse would let them through.
        // The separate verdict marks an engine table as the very object that the statement works
        // on.
        if (engineTable(table)) {
            out = missing("table", 2013, db, table);
            return Verdict::kEngineTableTarget;
        }
        return Verdict::kAllow;
    }
    // Whatever has no case above passes, so an action that is to be refused needs a case of its
    // own.
    default:
        return Verdict::kAllow;
    }
}

bool StatementRules::refusesText(const std::string& sql, Refusal& out)
{
    // i never goes past the size: at the size itself compare simply finds no match and the loop
    // ends, but beyond it compare would throw. Text of blanks alone therefore ends at the break
    // and is not refused.
    size_t i = 0;
    // Blanks and comments before the first word.
    for (;;) {
        while (i < sql.size() && std::isspace(uint8_t(sql[i])))
            ++i;
        if (sql.compare(i, 2, "--") == 0) {
            // i stays on the newline, which the next round skips as a blank. A comment that runs
            // to the end of the text leaves no word to judge.
            i = sql.find('\n', i);
            if (i == std::string::npos)
                return false;
        } else if (sql.compare(i, 2, "/*") == 0) {
            i = sql.find("*/", i + 2);
            if (i == std::string::npos)
                return false;
            i += 2;
        } else {
            break;
        }
    }
    // The character after the six letters must not continue a word: "vacuum;" and "VACUUM main"
    // are refused, while "vacuumed" and "vacuum_1" are left to the engine.
    if (sql.size() - i >= 6 && strncasecmp(sql.c_str() + i, "vacuum", 6) == 0
        && (sql.size() - i == 6 || !(std::isalnum(uint8_t(sql[i + 6])) || sql[i + 6] == '_'))) {
        out = refusal("VACUUM is not allowed from SQL.", 2037);
        return true;
    }
    return false;
}

ErrorDetail StatementRules::detailOf(const std::string& message)
{
    // The engine's message texts, each with its detail id; the captures
    // are the detail's arguments.
    struct Pattern {
        const char* text;
        int32_t id;
    };
    // Entry i here belongs to expression i of kCompiled. The texts are regular expressions, so
    // brackets, parentheses and dots that are part of a message need escaping, as in RAISE\\(\\).
    static const Pattern kPatterns[] = {
        { "parser stack overflow", 2001 },
        { "too many arguments on function (.+)", 2002 },
        { "near \"(.*)\": syntax error", 2003 },
        { "unrecognized token: \"(.*)\"", 2209 },
        { "not a writable directory", 2006 },
        { "cannot join using column (.+) - column not present in both tables", 2011 },
        { "no such table: (.+)", 2013 },
        { "no such view: (.+)", 2058 },
        { "too many columns (?:on|in) (.+)", 2015 },
        { "too many columns in result set", 2015 },
        { "DISTINCT aggregates must have exactly one argument", 2025 },
        { "too many terms in (.+) BY clause", 2027 },
        { "trigger (.+) already exists", 2030 },
        { "cannot create trigger on system table", 2031 },
        { "no such column: (.+)", 2036 },
        { "table (.+) may not be altered", 2045 },
        { "Cannot add a column to a view", 2050 },
        { "invalid name: (.+)", 2052 },
        { "access to (.+)\\.(.+) is prohibited", 2055 },
        { "not authorized", 2056 },
        { "temporary table name must be unqualified", 2060 },
        { "table (.+) has more than one primary key", 2065 },
        { "AUTOINCREMENT is only allowed on an INTEGER PRIMARY KEY", 2066 },
        { "duplicate column name: (.+)", 2064 },
        { "no such collation sequence: (.+)", 2067 },
        { "parameters are not allowed in views", 2068 },
        { "view (.+) is circularly defined", 2069 },
        { "unknown column \"(.+)\" in foreign key definition", 2075 },
        { "conflicting ON CONFLICT clauses specified", 2080 },
        { "no such index: (.+)", 2081 },
        { "index associated with UNIQUE or PRIMARY KEY constraint cannot be dropped", 2082 },
        { "unable to identify the object to be reindexed", 2087 },
        { "too many SQL variables", 2091 },
        { "misuse of aliased aggregate (.+)", 2092 },
        { "RAISE\\(\\) may only be used within a trigger-program", 2099 },
        { "out of memory", 2200 },
        { "database table is locked: (.+)", 2305 },
        { "string or blob too big", 2307 },
        { "object name reserved for internal use: (.+)", 2402 },
        { "default value of column \\[(.+)\\] is not constant", 2404 },
        { "not authorized to use function: (.+)", 2405 },
        { "misuse of aggregate: (.+)", 2407 },
        { "no such module: (.+)", 2501 },
        { "virtual tables may not be altered", 2503 },
        { "no such savepoint: (.+)", 2508 },
        { "a JOIN clause is required before (.+)", 2515 },
    };
    // Compiled once, at the first call, since building the expressions costs far more than
    // matching. The language makes this initialisation happen once even when several threads
    // arrive together, and afterwards the list is only read.
    static const std::vector<std::regex> kCompiled = [] {
        std::vector<std::regex> compiled;
        for (const Pattern& p : kPatterns)
            compiled.emplace_back(p.text);
        return compiled;
    }();
    ErrorDetail detail;
    std::smatch match;
    // The expression has to cover the whole message, and the first one that does ends the search.
    // "no such table: main.t" gives id 2013 with the argument main.t; a message that fits none
    // keeps id -1 and no arguments.
    for (size_t i = 0; i < kCompiled.size(); ++i)
        if (std::regex_match(message, match, kCompiled[i])) {
            detail.id = kPatterns[i].id;
            // Group 0 is the whole message, so the arguments start at 1: "access to t.c is
            // prohibited" gives t and c. The size test below keeps a lone quote character from
            // being taken for a quoted pair.
            for (size_t g = 1; g < match.size(); ++g) {
                std::string argument = match[g].str();
                // The engine quotes some names; the arguments are the names.
                if (argument.size() >= 2 && (argument[0] == '"' || argument[0] == '\'')
                    && argument.back() == argument[0])
                    argument = argument.substr(1, argument.size() - 2);
                detail.arguments.push_back(std::move(argument));
            }
            break;
        }
    return detail;
}

} // namespace sqlengine
