// player/core/net/MultipartBodyCheck.h
//
// Whether a request body must be handled as a file upload. A multipart
// body whose parts are all plain form fields is any other body; anything
// that is, or cannot be shown not to be, an upload answers true. The
// checks run the network layer's regular expressions in extended mode with
// the boundary inserted as a literal, so a boundary matches only itself.
//
// The parts answer positive (passes), 0 (does not) or negative (a pattern
// failure, the match limit included); every caller treats negative as not
// passing, so a failure always ends in "upload".
#pragma once

#include <cstddef>
#include <string>

bool isUploadLikePost(const char* contentType, const char* body, size_t length);
// The same for a request's header text (its first line the body's content
// type) and body; false without a body or a content type.
bool checkPostedMultipart(const std::string& headerText, const std::string& body);
int multipartBoundary(const char* contentType, std::string& boundary);
int checkBoundaryLines(const char* body, size_t length, const std::string& boundary);
int checkPartHeaders(const char* part, size_t length);
int checkLineBreaks(const char* text, size_t length);
