// media/jpegxr/JxrVlc.h
//
// The codestream's variable-length codes: each table lists every symbol's
// code (value and length, read most significant bit first). Adaptive slots
// choose among a family of tables and keep, per symbol, how much shorter
// the neighbouring table's code would have been (the discriminants).
#pragma once

#include <cstdint>

namespace jpegxr {

class JxrByteStream;
struct JxrAdaptiveVlc;

struct JxrVlcCode {
    uint16_t value;
    uint8_t length;
};

struct JxrVlcTable {
    int symbols;
    JxrVlcCode codes[16];
};

// The symbol of the next code; -1 when the bits match no code.
int jxrVlcRead(JxrByteStream& in, const JxrVlcTable& table);

// A family of tables among which an adaptive slot chooses.
struct JxrVlcFamily {
    int tables;
    const JxrVlcTable* table[5];
};

// Reads with the slot's table and adds the symbol's length differences to
// its discriminants.
int jxrAdaptiveRead(JxrByteStream& in, const JxrVlcFamily& family, JxrAdaptiveVlc& slot);

extern const JxrVlcFamily kAbsLevelFamily;

} // namespace jpegxr
