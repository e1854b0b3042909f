// runtime/vm/exec/MethodSelectionRule.h
//
// MethodSelectionRule: one rule of the verbose-only option, which limits
// verbose output to chosen methods: an exact printable name, a pattern
// ("%pattern%") or a range of global method numbers ("N-M", "N", "-M").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tvmplus {

class CompiledRegExp;
class MethodInfo;
class TvmCore;

class MethodSelectionRule {
public:
    enum class Kind : uint8_t { ExactName, Pattern, Range };

    // Parses one rule at cursor, which is left on the character that ends
    // it (the separator, the end, or a pattern's closing "%"). Null for a
    // number too large to be a method number. Patterns compile with the
    // script's regular-expression engine, on core.
    static std::unique_ptr<MethodSelectionRule> parse(TvmCore* core, const char*& cursor, char separator);
    ~MethodSelectionRule();

    Kind kind() const { return m_kind; }
    // What the rule selects, for the console.
    std::string describe() const;
    bool matches(const MethodInfo* method) const;

private:
    MethodSelectionRule() = default;

    Kind m_kind = Kind::ExactName;
    // The name, the pattern, or the refusal text of a pattern that did not
    // compile (which then matches nothing).
    std::string m_text;
    bool m_matchesNothing = false;
    std::unique_ptr<CompiledRegExp> m_pattern;
    // Range bounds; 0 is "no bound".
    uint32_t m_lower = 0;
    uint32_t m_upper = 0;
};

} // namespace tvmplus
