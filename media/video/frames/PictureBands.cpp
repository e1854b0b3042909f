// media/video/frames/PictureBands.cpp: whole pictures in bands.
#include "media/video/frames/PictureBands.h"

#include "media/video/PictureRows.h"
#include "media/video/VideoCodecContext.h"
#include "player/core/BackgroundJobs.h"
#include "player/core/BackgroundThread.h"
#include "player/core/BackgroundThreadManager.h"

#include <algorithm>

namespace {

// Kind 6 is shared with other frame conversions: each job names its work.
constexpr int kConversionJob = 6;

// What one worker needs for its rows. The job member must stay first: runBand gets a pointer to it
// and casts that back to the whole BandJob.
struct BandJob {
    SelfDescribedJob job;
    uint8_t* pixels;
    int32_t rowBytes;
    int32_t width;
    VideoCodecContext* picture;
    int32_t firstRow;
    int32_t endRow;
};

void runBand(void* data)
{
    const BandJob& band = *reinterpret_cast<BandJob*>(static_cast<SelfDescribedJob*>(data));
    convertPictureBand(band.pixels, band.rowBytes, band.width, band.picture, band.firstRow, band.endRow);
}

} // namespace

PictureBandPlan planPictureBands(int32_t height, int32_t idleWorkers)
{
    // The caller converts a band too, so the height is split into workers + 1 parts. 1000 rows
    // with 6 workers give bands of 1000 / 7 = 142 rows, and the caller takes rows 852 to 999,
    // which include the remainder.
    const int32_t workers = std::min(idleWorkers, kMostBandWorkers);
    if (height < kLeastBandedRows || workers <= 0)
        return {};
    return { height / (workers + 1), workers };
}

void convertPictureBand(uint8_t* pixels, int32_t rowBytes, int32_t width, VideoCodecContext* picture,
    int32_t firstRow, int32_t endRow)
{
    PicturePlanes planes;
    int32_t lumaStride = 0, chromaStride = 0, alphaStride = 0;
    if (!picture || !picture->converter || !pixels)
        return;
    codecGetPlanes(picture, &planes, &lumaStride, &chromaStride, &alphaStride);
    if (!planes.y || !planes.u || !planes.v || firstRow < 0 || endRow <= firstRow)
        return;
    // The offset is computed at pointer width, so a negative rowBytes steps backwards through
    // memory and a large picture does not overflow 32 bits.
    convertPictureRows(*picture->converter, planes, lumaStride, chromaStride, alphaStride, width, firstRow,
        endRow, pixels + intptr_t(rowBytes) * firstRow, rowBytes);
}

bool convertPictureInBands(
    VideoCodecContext* picture, uint8_t* pixels, int32_t rowBytes, BackgroundThreadManager* threads)
{
    if (!picture || !picture->planes || !picture->planes->y || !picture->converter || !pixels)
        return false;
    const int32_t width = picture->width, height = picture->height;
    BackgroundThread* workers[kMostBandWorkers] = {};
    int32_t reserved = 0;
    PictureBandPlan plan;
    if (threads && height >= kLeastBandedRows) {
        // The height test here matches the one in planPictureBands, so with workers reserved the
        // plan has real bands. With none reserved bandRows stays 0 and the caller starts at row 0
        // and converts everything.
        reserved = threads->reserveThreads(kMostBandWorkers, workers, true);
        plan = planPictureBands(height, reserved);
        if (reserved > 0)
            registerBackgroundJob(kConversionJob, runSelfDescribedJob);
    }
    // The jobs live on this stack frame and the workers read them there, so the function must not
    // return before the waits below are done.
    BandJob bands[kMostBandWorkers];
    for (int32_t k = 0; k < reserved; ++k) {
        bands[k]
            = { { runBand }, pixels, rowBytes, width, picture, k * plan.bandRows, (k + 1) * plan.bandRows };
        workers[k]->startJob(kConversionJob, &bands[k].job);
    }
    // The caller does its own share, down to the bottom row, while the workers run; waiting first
    // would leave it idle.
    convertPictureBand(pixels, rowBytes, width, picture, reserved * plan.bandRows, height);
    for (int32_t k = 0; k < reserved; ++k)
        workers[k]->waitForJob();
    return true;
}
