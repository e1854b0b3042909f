// runtime/vm/exec/MethodSelectionRule.cpp
#include "runtime/vm/exec/MethodSelectionRule.h"

#include "runtime/vm/core/CompiledRegExp.h"

#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

namespace {
// Turns the text of a rule into an object and tests methods against it. The first characters of
// the text pick the form, and the kind set while parsing decides which fields hold meaning later.
// Ranges compare a number computed from the method's pool and index, while the other kinds compare
// its printable name, so a name is built only for those.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal number at cursor; false when it does not fit 32 bits.
bool readNumber(const char*& cursor, uint32_t& out)
{
    // The check after each digit keeps value within 32 bits before the next multiplication, so the
    // 64-bit sum cannot overflow: 4294967295 passes, 4294967296 is refused. Without digits the
    // result is 0 and succeeds, which makes "5-" a range without an upper bound.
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

// Defined here because destroying m_pattern needs the complete CompiledRegExp, which the header
// only declares.
MethodSelectionRule::~MethodSelectionRule() = default;

std::unique_ptr<MethodSelectionRule> MethodSelectionRule::parse(
    TvmCore* core, const char*& cursor, char separator)
{
    std::unique_ptr<MethodSelectionRule> rule(new MethodSelectionRule());
    const char c = *cursor;
    // A dash without a digit after it falls through to the exact names.
    if (c == '-' && isDigit(cursor[1])) {
        // 1. "-N": a range up to N.
        ++cursor;
        rule->m_kind = Kind::Range;
        if (!readNumber(cursor, rule->m_upper))
            return nullptr;
    } else if (isDigit(c)) {
        // 2. A number starts a range: N-M, or N alone.
        rule->m_kind = Kind::Range;
        if (!readNumber(cursor, rule->m_lower))
            return nullptr;
        // A number that ends the text leaves the range open upwards: "12" selects 12 and above,
        // but before a separator just 12.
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
        // 3. "%pattern%": a regular expression; one that does not compile matches nothing.
        const char* start = ++cursor;
        while (*cursor && *cursor != '%')
            ++cursor;
        rule->m_kind = Kind::Pattern;
        rule->m_text.assign(start, size_t(cursor - start));
        rule->m_pattern = std::make_unique<CompiledRegExp>();
        if (!rule->m_pattern->compile(core, nullptr, rule->m_text.data(), rule->m_text.size(), PCRE2_UTF)) {
            rule->m_pattern.reset();
            // The kind changes so that describe() shows the refusal text; the flag stops matches()
            // from comparing names with it.
            rule->m_kind = Kind::ExactName;
            rule->m_matchesNothing = true;
            rule->m_text = "*** REGULAR EXPRESSION PARSE ERROR *** : not a pattern in " + rule->m_text;
        }
    } else {
        // 4. Anything else: an exact name, up to the separator.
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
        // Without a lower bound the upper one applies even when 0, so "-5" selects 0 to 5.
        if (m_lower == 0)
            return number <= m_upper;
        return number >= m_lower && (m_upper == 0 || number <= m_upper);
    }
    if (m_matchesNothing)
        return false;
    String* name = method->getMethodName();
    // A method without a name is matched as empty text.
    const std::string text = name ? textOf(name) : std::string();
    if (m_kind == Kind::ExactName)
        return text == m_text;
    RegExpMatchState state;
    return m_pattern && m_pattern->exec(text.data(), text.size(), 0, 0, state) > 0;
}

} // namespace tvmplus
