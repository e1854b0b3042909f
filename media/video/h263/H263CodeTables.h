// media/video/h263/H263CodeTables.h
//
// The five variable-length code tables of the Sorenson H.263 format (equal
// to the baseline H.263 ones), the decoders' byte-indexed lookup trees and
// the encoders' value-indexed code arrays built from them, and the
// coefficient tables: zigzag scan, run/level by TCOEF index and the
// encoder's inverse maps. The trees and arrays are process-wide and
// reference counted; callers serialise creations and destructions.
#pragma once

#include "media/video/h263/H263BitStream.h"

#include <cstdint>

// A table as code strings in value order; value of string k = first + k.
struct H263CodeTable {
    const char* const* codes;
    int32_t count;
    int32_t firstValue;
};

enum class H263Table { McbpcIntra, McbpcInter, Cbpy, Mvd, Tcoef, Count };
const H263CodeTable& h263CodeTable(H263Table table);

constexpr int32_t kH263McbpcIntraStuffing = 8;
constexpr int32_t kH263McbpcInterStuffing = 20;
constexpr int32_t kH263TcoefEscape = 102;
constexpr int32_t kH263TcoefFirstLast = 58;

// 256 entries indexed by the next 8 bits; length 0 = no code ends here.
struct VlcEntry {
    int32_t value;
    int32_t length;
    VlcEntry* next;
};
using VlcTree = VlcEntry*;

int32_t h263BuildVlcTree(const H263CodeTable& table, VlcTree* out);
void h263FreeVlcTree(VlcTree tree);
// 0 with the value stored; 12 (no code) or 4 (code longer than the bits
// left) recorded and answered, position and value unchanged.
int32_t h263ReadCode(const VlcEntry* tree, H263BitStream* stream, int32_t* value);

struct CodeLookupRow {
    int32_t value;
    uint32_t bits;
    uint16_t length;
};
struct CodeLookup {
    int32_t firstValue;
    int32_t count;
    CodeLookupRow* rows;
};
int32_t h263BuildCodeLookup(const H263CodeTable& table, CodeLookup** out);
void h263FreeCodeLookup(CodeLookup* lookup);
// Outside the table: error 13 recorded, nothing written.
void h263WriteCode(int32_t value, const CodeLookup* lookup, H263BitStream* stream);

// The decoders' trees: built by the first acquisition, shared by reference.
int32_t h263AcquireDecoderTrees();
// One reference dropped; all five freed at 0. Answers the remaining count.
int32_t h263ReleaseTables();
// Null when no decoder holds the trees (or they were released under it).
const VlcEntry* h263DecoderTree(H263Table table);
// Bumped at each build, so a decoder can tell whether its reference is
// still the one in force.
uint32_t h263DecoderTreeGeneration();

int32_t h263AcquireEncoderCodes();
void h263ReleaseEncoderCodes();
const CodeLookup* h263EncoderCode(H263Table table);

// Row-major block positions in transmission order.
extern const uint8_t kH263Zigzag[64];
struct H263RunLevel {
    uint8_t last;
    uint8_t run;
    uint8_t level;
};
// By TCOEF index 0..101.
const H263RunLevel& h263RunLevel(int32_t index);

// The encoder's inverse maps: index + 1 of (run, level), 0 = no code.
constexpr int kH263MaxRunLast0 = 26;
constexpr int kH263MaxLevelLast0 = 12;
constexpr int kH263MaxRunLast1 = 40;
constexpr int kH263MaxLevelLast1 = 3;
void h263BuildTcoefIndexMaps();
// 0 when the event has no table code and needs an escape.
int32_t h263TcoefIndexOf(bool last, int run, int level);
