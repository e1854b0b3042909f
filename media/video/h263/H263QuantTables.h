// media/video/h263/H263QuantTables.h
//
// The process-wide dequantisation table (shared by decoders and encoders,
// so both reconstruct alike) and the encoder's quantisation table, each
// built by its first acquisition and freed by its last release. Whoever
// owns a codec instance holds the references, under its own lock.
#pragma once

#include <cstdint>
#include <mutex>

// The lock under which every owner of a codec instance takes and gives
// back its table references and makes and destroys instances (the code
// trees are shared too), whichever library the owner sits in.
std::mutex& h263LibraryLock();

constexpr int kH263MinLevel = -1024;
constexpr int kH263MaxLevel = 1023;
constexpr int kH263MinCoefficient = -2048;
constexpr int kH263MaxCoefficient = 2047;

// 0, or 1 when memory runs out.
int32_t h263AcquireDequantTable();
void h263ReleaseDequantTable();
// Rows of 2048 entries, row q at q x 2048 (row 0 unused); null when not held.
const int16_t* h263DequantTable();
inline int32_t h263Dequantise(const int16_t* table, int quantiser, int level)
{
    return table[quantiser * 2048 + level - kH263MinLevel];
}

int32_t h263AcquireQuantTable();
void h263ReleaseQuantTable();
// Rows of 4096 levels by coefficient -2048..2047; null when not held.
const int16_t* h263QuantTable();
inline int32_t h263Quantise(const int16_t* table, int quantiser, int coefficient)
{
    return table[quantiser * 4096 + coefficient - kH263MinCoefficient];
}
