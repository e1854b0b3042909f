// media/video/h263/H263RateControl.h
//
// H263RateControl: the encoder's quantiser choices. With a bit target per
// picture it keeps a running balance of bits saved (positive) or overspent,
// gives key pictures one quantiser throughout and moves P pictures toward a
// row-wise desired quantiser by at most 2 per macroblock; without a target
// (fixed quality) the quantiser follows the quality alone.
#pragma once

#include "media/video/h263/H263BitStream.h"

#include <cstdint>

struct H263RateControl {
    int32_t balance = 0;
    const H263BitStream* writer = nullptr;
    int32_t predicted = 0;
    int32_t previousWasPredicted = 1;
    int32_t quantiser = 0;
    int32_t change = 0;
    int32_t firstKeyPicture = 1;
    uint32_t target = 0;
    uint32_t pictureTarget = 0;
    int32_t nextKeyQuantiser = 0;
    int32_t averageQuantiser = 0;
    int32_t desiredQuantiser = 0;
    int32_t macroblocksDone = 0;
    int32_t macroblockCount = 0;
    int32_t quantiserSum = 0;
    int32_t quality = 0;
    int32_t maximumQuantiser = 31;
    int32_t keyQuantiserFlag = 1;
};

void rcSetFrame(
    H263RateControl* rc, uint32_t targetBits, int32_t macroblockCount, int32_t quality, int32_t keyFlag);
// True when the frame is dropped (its target is credited to the balance).
bool rcShouldDrop(H263RateControl* rc);
void rcStartPicture(H263RateControl* rc, const H263BitStream* writer, bool predicted);
// Mode 0 may become 1 and 3 may become 4 when the quantiser changes here.
int32_t rcMacroblockQuant(H263RateControl* rc, int32_t mode);
void rcUndoQuantChange(H263RateControl* rc);
void rcMacroblockDone(H263RateControl* rc);
void rcRowDone(H263RateControl* rc);
void rcEndPicture(H263RateControl* rc);
void rcSetMaxQuant(H263RateControl* rc, int32_t value);
