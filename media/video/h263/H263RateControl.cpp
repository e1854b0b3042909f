// media/video/h263/H263RateControl.cpp
#include "media/video/h263/H263RateControl.h"

#include <algorithm>

namespace {

// The inner maximum keeps the upper bound at 1 or more, since std::clamp needs ordered bounds.
int32_t clampQuantiser(int32_t q, int32_t maximum)
{
    return std::clamp(q, 1, std::max(1, maximum));
}

// How far the bits written run over (positive) or under the target, as a
// factor of the target, weighted 1.2.
float overrun(float written, float target)
{
    // Exactly on target gives 1.0 and 10 percent over gives 1.12. The target must not be 0.
    return (written - target) * 1.2f / target + 1.0f;
}

// A quantiser from a scaled average, held in 1..31 before it becomes an
// integer: a tiny target against a large picture scales far past 32 bits.
int32_t scaledQuantiser(float scaled)
{
    return int32_t(std::clamp(scaled + 0.5f, 1.0f, 31.0f));
}

} // namespace

void rcSetFrame(
    H263RateControl* rc, uint32_t targetBits, int32_t macroblockCount, int32_t quality, int32_t keyFlag)
{
    rc->target = targetBits;
    rc->macroblockCount = macroblockCount;
    rc->quality = quality;
    rc->keyQuantiserFlag = keyFlag;
}

// A negative balance is a debt in bits. With a target of 1000 and a balance of -600 the picture is
// dropped, and its unused 1000 bits bring the balance to 400.
bool rcShouldDrop(H263RateControl* rc)
{
    if (rc->target == 0 || int64_t(rc->balance) >= -int64_t(rc->target / 2))
        return false;
    rc->balance += int32_t(rc->target);
    return true;
}

void rcStartPicture(H263RateControl* rc, const H263BitStream* writer, bool predicted)
{
    rc->writer = writer;
    rc->predicted = predicted;
    // Without a target the quality fixes the quantiser: 100 gives 1, 50 gives 16 and 0 gives 31,
    // subject to the maximum.
    if (rc->target == 0) {
        const int32_t c = 3000 - 30 * rc->quality;
        rc->quantiser = c <= -150 ? 1 : std::min(rc->maximumQuantiser, (c + 50) / 100 + 1);
        return;
    }
    if (predicted) {
        // A debt above half the target is not charged in full; the picture still gets half its
        // target. A balance of 200 on a target of 1000 allows 1200.
        const bool behind = -0.5 * double(rc->target) > double(rc->balance);
        rc->pictureTarget
            = behind ? rc->target / 2 : uint32_t(std::max<int64_t>(0, int64_t(rc->target) + rc->balance));
        rc->quantiser = rc->averageQuantiser;
    } else {
        if (rc->firstKeyPicture) {
            rc->nextKeyQuantiser = 5;
            rc->averageQuantiser = 5;
        }
        rc->quantiser = rc->keyQuantiserFlag ? rc->nextKeyQuantiser : rc->averageQuantiser;
        rc->pictureTarget = rc->target;
    }
    rc->quantiser = clampQuantiser(rc->quantiser, rc->maximumQuantiser);
    rc->desiredQuantiser = rc->quantiser;
    rc->macroblocksDone = 0;
    rc->quantiserSum = 0;
}

// Moves the quantiser at most 2 towards the desired one, the largest step the bit stream can code.
// Answering mode + 1 selects the variant that carries a change; mode 2 has none here and keeps its
// quantiser.
int32_t rcMacroblockQuant(H263RateControl* rc, int32_t mode)
{
    if (rc->target == 0)
        return mode;
    rc->change = 0;
    if (mode == 2)
        return mode;
    const int32_t d = rc->desiredQuantiser - rc->quantiser;
    if (d == 0)
        return mode;
    rc->change = std::clamp(d, -2, 2);
    rc->quantiser += rc->change;
    return mode + 1;
}

// Takes back the last step; zeroing the change makes a second call harmless.
void rcUndoQuantChange(H263RateControl* rc)
{
    if (rc->target == 0)
        return;
    rc->quantiser -= rc->change;
    rc->change = 0;
}

void rcMacroblockDone(H263RateControl* rc)
{
    if (rc->target == 0)
        return;
    ++rc->macroblocksDone;
    rc->quantiserSum += rc->quantiser;
}

// Compares the bits so far with an even spread over the picture. Halfway through a 10000-bit
// target, 6000 bits against 5000 give a factor of 1.12, so an average of 10 asks for 11. Key
// pictures keep their quantiser.
void rcRowDone(H263RateControl* rc)
{
    if (rc->target == 0)
        return;
    int32_t q = rc->quantiser;
    if (rc->predicted && rc->macroblocksDone > 0 && rc->pictureTarget > 0) {
        const float done = float(rc->macroblocksDone);
        const float average = float(rc->quantiserSum) / done;
        const float expected = done / float(rc->macroblockCount) * float(rc->pictureTarget);
        const float deviation
            = (float(rc->writer->bitCount) - expected) * 1.2f / float(rc->pictureTarget) + 1.0f;
        q = scaledQuantiser(average * deviation);
    }
    rc->desiredQuantiser = clampQuantiser(q, rc->maximumQuantiser);
}

void rcEndPicture(H263RateControl* rc)
{
    const uint32_t written = rc->writer ? rc->writer->bitCount : 0;
    if (rc->target > 0) {
        rc->balance += int32_t(int64_t(rc->target) - int64_t(written));
        const float a = rc->macroblockCount > 0 ? float(rc->quantiserSum) / float(rc->macroblockCount) : 0.0f;
        rc->nextKeyQuantiser = rc->averageQuantiser = int32_t(a + 0.5f);
        // A key picture following a predicted one starts at about half the average quantiser: 9
        // gives 5.
        if (rc->predicted) {
            rc->nextKeyQuantiser = std::max(1, int32_t(float(rc->nextKeyQuantiser) * 0.5f + 0.5f));
        } else if (!rc->previousWasPredicted && !rc->firstKeyPicture && rc->pictureTarget > 0) {
            rc->nextKeyQuantiser = scaledQuantiser(a * overrun(float(written), float(rc->pictureTarget)));
        }
    } else {
        rc->nextKeyQuantiser = rc->quantiser;
    }
    if (!rc->predicted)
        rc->firstKeyPicture = 0;
    rc->previousWasPredicted = rc->predicted;
}

// Lowering the maximum also pulls the running quantiser down at once; the desired one is clamped
// at the next row or picture.
void rcSetMaxQuant(H263RateControl* rc, int32_t value)
{
    rc->maximumQuantiser = value;
    if (rc->quantiser > value)
        rc->quantiser = value;
}
