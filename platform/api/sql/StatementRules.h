// platform/api/sql/StatementRules.h
//
// The rules statements written by the application are prepared under (the
// user-statement mode): transaction control, savepoints, maintenance,
// pragmas, virtual tables and attaching are refused, each with its own
// message and detail id, and the engine's own tables ("sqlite_" names)
// are not found. They are kept by the engine's authorizer, which sees every
// action a statement's compilation asks for; VACUUM, which the authorizer
// never sees, is told by the statement's first word.
//
// Also here: the detail id (and arguments) of each other engine message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sqlengine {

// The detail of an error: its id (-1 for none) and argument texts.
struct ErrorDetail {
    int32_t id = -1;
    std::vector<std::string> arguments;
};

// A refusal of the user-statement mode: its message and detail.
struct Refusal {
    std::string message;
    ErrorDetail detail;
};

class StatementRules {
public:
    // What the authorizer makes of one action (the engine's action code
    // and its arguments): refused at once, a use of one of the engine's
    // tables (refused when the statement turns out not to change the
    // schema, whose own rows such statements write), or allowed.
    enum class Verdict { kAllow, kRefuse, kEngineTableUse, kEngineTableTarget };
    static Verdict judge(
        int action, const char* first, const char* second, const char* database, Refusal& refusal);
    static bool isSchemaChange(int action);
    // The statement's first word, when the text starts with VACUUM.
    static bool refusesText(const std::string& sql, Refusal& refusal);
    // The detail of an engine message that has one.
    static ErrorDetail detailOf(const std::string& message);
};

} // namespace sqlengine
