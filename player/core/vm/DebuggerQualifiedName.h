// player/core/vm/DebuggerQualifiedName.h
//
// DebuggerQualifiedName: a member name as the debugger host sends it back.
// A member outside the public namespace is sent as its namespace's URI, "@",
// the namespace's identity in upper-case hexadecimal, "::" and its local
// name. In a request the text before the last "::" is a namespace URI, or,
// when it holds "@", the hexadecimal after the last "@" (either case, 1 to
// 64 digits, wrapping to 64 bits, the three tag bits ignored) names the
// namespace itself. Any other qualifier names no namespace.
#pragma once

#include <cstdint>
#include <string_view>

namespace tvmplus {

struct DebuggerQualifiedName {
    enum Qualifier : uint8_t {
        kNone, // no "::": a public or dynamic name
        kUri, // uri holds the namespace URI
        kIdentity, // identity names the namespace (tag bits cleared)
        kInvalid, // a "@" without a usable identity: names nothing
    };
    static constexpr size_t kMaxIdentityDigits = 64;

    static DebuggerQualifiedName parse(std::string_view text);

    Qualifier qualifier = kNone;
    std::string_view uri;
    uint64_t identity = 0;
    std::string_view local;
};

} // namespace tvmplus
