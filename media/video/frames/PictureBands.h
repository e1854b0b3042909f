// media/video/frames/PictureBands.h
//
// A whole decoded picture converted into 32-bit pixels, tall ones in bands
// on idle job threads (job kind 6): each band reads the picture and writes
// its own rows only, and the caller waits for every band before it
// returns, so the picture and the pixels need no lock.
#pragma once

#include <cstdint>

class BackgroundThreadManager;
struct VideoCodecContext;

// Pictures of fewer rows are converted by the calling thread alone.
constexpr int32_t kLeastBandedRows = 480;
constexpr int32_t kMostBandWorkers = 15;

// Worker k converts rows [k x bandRows, (k + 1) x bandRows); the caller
// converts from workers x bandRows to the bottom.
struct PictureBandPlan {
    int32_t bandRows = 0;
    int32_t workers = 0;
};
PictureBandPlan planPictureBands(int32_t height, int32_t idleWorkers);

// Rows [firstRow, endRow) of picture's current planes: picture row r at
// pixels + rowBytes x r (zero or negative rowBytes: a bottom-up bitmap).
// Nothing without luma, Cb and Cr planes.
void convertPictureBand(uint8_t* pixels, int32_t rowBytes, int32_t width, VideoCodecContext* picture,
    int32_t firstRow, int32_t endRow);

// The whole picture (its width and height) into pixels, in bands on up to
// 15 of threads' idle workers (none when threads is null); false without a
// picture.
bool convertPictureInBands(
    VideoCodecContext* picture, uint8_t* pixels, int32_t rowBytes, BackgroundThreadManager* threads);
