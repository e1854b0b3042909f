// runtime/vm/exec/MethodSelectionRule.cpp
//
// The standard regular-expression engine's inlined state copies trip a
// known false "may be used uninitialized" warning of GCC at -O1; this file
// only. Clang has no such warning group.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "runtime/vm/exec/MethodSelectionRule.h"

#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

namespace {
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal number at cursor; false when it does not fit 32 bits.
bool readNumber(const char*& cursor, uint32_t& out)
{
    uint64_t value = 0;
    while (isDigit(*cursor)) {
        value = value * 10 + uint64_t(*cursor - '0');
        if (value > UINT32_MAX)
            return false;
        ++cursor;
    }
    out = uint32_t(value);
    return true;
}
} // namespace

MethodSelectionRule::~MethodSelectionRule() = default;

std::unique_ptr<MethodSelectionRule> MethodSelectionRule::parse(const char*& cursor, char separator)
{
    std::unique_ptr<MethodSelectionRule> rule(new MethodSelectionRule());
    const char c = *cursor;
    if (c == '-' && isDigit(cursor[1])) {
        // 1.
        ++cursor;
        rule->m_kind = Kind::Range;
        if (!readNumber(cursor, rule->m_upper))
            return nullptr;
    } else if (isDigit(c)) {
        // 2.
        rule->m_kind = Kind::Range;
        if (!readNumber(cursor, rule->m_lower))
            return nullptr;
        if (*cursor == '\0') {
            rule->m_upper = 0;
        } else if (*cursor == '-') {
            ++cursor;
            if (!readNumber(cursor, rule->m_upper))
                return nullptr;
        } else {
            rule->m_upper = rule->m_lower;
        }
    } else if (c == '%') {
        // 3.
        const char* start = ++cursor;
        while (*cursor && *cursor != '%')
            ++cursor;
        rule->m_kind = Kind::Pattern;
        rule->m_text.assign(start, size_t(cursor - start));
        try {
            rule->m_pattern = std::regex(rule->m_text, std::regex::ECMAScript);
        } catch (const std::regex_error& e) {
            rule->m_kind = Kind::ExactName;
            rule->m_matchesNothing = true;
            rule->m_text
                = "*** REGULAR EXPRESSION PARSE ERROR *** : " + std::string(e.what()) + " in " + rule->m_text;
        }
    } else {
        // 4.
        const char* start = cursor;
        while (*cursor && *cursor != separator)
            ++cursor;
        rule->m_kind = Kind::ExactName;
        rule->m_text.assign(start, size_t(cursor - start));
    }
    return rule;
}

std::string MethodSelectionRule::describe() const
{
    switch (m_kind) {
    case Kind::ExactName:
        return "methods with a name that exactly matches '" + m_text + "'";
    case Kind::Pattern:
        return "methods with names matching '" + m_text + "'";
    case Kind::Range:
        break;
    }
    std::string text = "methods processed in the range ";
    if (m_lower)
        text += std::to_string(m_lower);
    text += "-";
    if (m_upper)
        text += std::to_string(m_upper);
    return text;
}

bool MethodSelectionRule::matches(const MethodInfo* method) const
{
    if (m_kind == Kind::Range) {
        const PoolObject* pool = method->pool();
        // Global numbers wrap like the core's method numbering.
        const uint32_t number = (pool ? pool->methodIdBase() : 0) + uint32_t(method->methodId());
        if (m_lower == 0)
            return number <= m_upper;
        return number >= m_lower && (m_upper == 0 || number <= m_upper);
    }
    if (m_matchesNothing)
        return false;
    String* name = method->getMethodName();
    const std::string text = name ? textOf(name) : std::string();
    if (m_kind == Kind::ExactName)
        return text == m_text;
    return std::regex_search(text, m_pattern);
}

} // namespace tvmplus
