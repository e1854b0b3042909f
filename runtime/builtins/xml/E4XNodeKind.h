// runtime/builtins/xml/E4XNodeKind.h
//
// The kinds of E4X nodes, one bit each, so that sets of kinds are masks
// (0x3e: every kind but element; 0x0c: text and CDATA).
#pragma once

#include <cstdint>

namespace tvmplus {

enum E4XNodeKind : uint32_t {
    kE4XAttribute = 2,
    kE4XText = 4,
    kE4XCData = 8,
    kE4XComment = 16,
    kE4XProcessingInstruction = 32,
    kE4XElement = 64,
};

} // namespace tvmplus
