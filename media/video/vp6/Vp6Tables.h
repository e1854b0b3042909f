// media/video/vp6/Vp6Tables.h
//
// The decoder's fixed tables: model update probabilities and key-frame
// defaults, mode weight vectors, token extra bits, quantiser factors and
// the four-tap filter sets. Shared read-only by every decoder.
#pragma once

#include <cstdint>

namespace vp6 {

extern const uint8_t kDcUpdateProb[2][11];
extern const uint8_t kScanUpdateProb[64];
extern const uint8_t kDefaultBand[64];
extern const uint8_t kRunUpdateProb[2][14];
extern const uint8_t kRunDefault[2][14];
extern const int16_t kDcContextWeights[5][3][2];
extern const uint8_t kVectorUpdateShortLong[2];
extern const uint8_t kVectorUpdateSign[2];
extern const uint8_t kVectorUpdateShort[2][7];
extern const uint8_t kVectorUpdateLong[2][8];
extern const uint8_t kVectorDefaultShortLong[2];
extern const uint8_t kVectorDefaultSign[2];
extern const uint8_t kVectorDefaultShort[2][7];
extern const uint8_t kVectorDefaultLong[2][8];
// [context][mode]
extern const uint8_t kModeDefaultChange[3][10];
extern const uint8_t kModeDefaultSame[3][10];
// [context][entry][0 = same weights a, 1 = change weights b][mode]
extern const uint8_t kModeVectors[3][16][2][10];
// [context][plane][band][node]
extern const uint8_t kAcUpdateProb[3][2][6][11];
extern const uint8_t kZigzag[64];
extern const uint8_t kBoolBand[65];
extern const uint8_t kHuffmanBand[65];
extern const uint8_t kDcFactor[64];
extern const uint8_t kAcFactor[64];
extern const uint8_t kLoopFilterLimit[64];
extern const int16_t kFourTap[17][8][4];
// Token value bases and their extra bits' probabilities (categories 1..6).
extern const uint8_t kTokenBase[11];
extern const uint8_t kTokenExtraBits[11];
extern const uint8_t kTokenExtraProb[11][11];
// Reference frame of each mode: 0 intra, 1 previous, 2 golden.
extern const uint8_t kModeReference[10];

} // namespace vp6
