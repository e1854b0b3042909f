// player/core/vm/DebuggerQualifiedName.cpp
#include "player/core/vm/DebuggerQualifiedName.h"

namespace tvmplus {

namespace {

// Splits a debugger's member name from its end into local name, URI and namespace identity. The
// results are views into the caller's text, which must outlive them.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr uint64_t kTagBits = 7;

} // namespace

DebuggerQualifiedName DebuggerQualifiedName::parse(std::string_view text)
{
    DebuggerQualifiedName name;
    // Searching from the end lets the qualifier hold "::" itself: "a::b::c" gives URI "a::b" and
    // local name "c".
    const size_t separator = text.rfind("::");
    if (separator == std::string_view::npos) {
        name.local = text;
        return name;
    }
    name.local = text.substr(separator + 2);
    const std::string_view qualifier = text.substr(0, separator);
    const size_t at = qualifier.rfind('@');
    if (at == std::string_view::npos) {
        name.qualifier = kUri;
        name.uri = qualifier;
        return name;
    }
    const std::string_view digits = qualifier.substr(at + 1);
    name.uri = qualifier.substr(0, at);
    // Set before the digits are checked, so each early return below reports an invalid qualifier.
    name.qualifier = kInvalid;
    if (digits.empty() || digits.size() > kMaxIdentityDigits)
        return name;
    uint64_t identity = 0;
    for (char c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return name;
        identity = (identity << 4) | uint64_t(digit);
    }
    name.qualifier = kIdentity;
    // For example, "ns@1F::x" parses to 0x1F and is kept as 0x18.
    name.identity = identity & ~kTagBits;
    return name;
}

} // namespace tvmplus
