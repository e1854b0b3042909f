// player/movie/ContentMovieBuilder.h
//
// The small movies the intake makes of content that is no movie, so that
// the timeline loads, places and plays them like any other: an image
// becomes one frame that defines the bitmap and shows it (for a Loader as
// a TX3 movie with the image record and its placement; else a bitmap
// record, a shape filled with it and its placement); an MP3 file for an
// event sound becomes one raw-audio sound definition (tag 1022).
// The image's size comes from the bitmap code through a hook (the codecs
// lie above the movie code); without a reader no image movie is built.
#pragma once

#include "player/movie/ContentMovieWriter.h"

#include <climits>
#include <cstdint>
#include <string>

class CorePlayer;

namespace content {

// Width and height in pixels of image data of a content type (1 JPEG,
// 2 PNG, 3 GIF, 4 JPEG XR, 5 texture); false when the header cannot be
// read, why (when not null) then saying what is wrong when the reader can
// tell.
// player (may be null) is the loading player, whose version limits sizes.
using ImageSizeReader = bool (*)(CorePlayer* player, int32_t type, const uint8_t* data, uint32_t length,
    int32_t* width, int32_t* height, std::string* why);
void setImageSizeReader(ImageSizeReader reader);
ImageSizeReader imageSizeReader();

struct ImageMovieOptions {
    CorePlayer* player = nullptr;
    bool forLoader = false;
    // The loading movie's version: the header's version and the fill type.
    int movieVersion = 10;
    // The Loader's context's deblocking filter.
    double deblockingFilter = 0;
    // A JPEG's width and height are limited to the player's largest bitmap.
    int32_t maxJpegDimension = INT32_MAX;
    // When not null, why no movie was built, in words for the one line a
    // refused root movie gets.
    std::string* why = nullptr;
};

// Writes the whole image movie into out (cleared first); false, with
// nothing written, when the image's size cannot be read or the movie would
// not fit.
bool buildImageMovie(ContentMovieWriter& out, int32_t type, const uint8_t* data, uint32_t length,
    const ImageMovieOptions& options);

// The event-sound movie of MP3 data; false when no frame is found.
bool buildEventSoundMovie(ContentMovieWriter& out, const uint8_t* data, uint32_t length, int movieVersion);

// The header version of a content movie made without a Loader.
int contentMovieVersion(int movieVersion);

} // namespace content
