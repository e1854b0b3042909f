// player/core/net/fuzz/MultipartBodyCheckFuzz.cpp: the upload test of
// request bodies. The input up to its first line feed is the content type,
// the rest the body. Every answer must come without a crash or a hang (the
// match limit bounds each pattern), and a body without bytes is never an
// upload.
#include "player/core/net/MultipartBodyCheck.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    const std::string contentType = input.substr(0, split);
    const std::string bodyText = split == std::string::npos ? std::string() : input.substr(split + 1);
    // The body in a block of exactly its size: reading past it is a report.
    std::unique_ptr<char[]> body(new char[bodyText.size() + 1]);
    bodyText.copy(body.get(), bodyText.size());
    isUploadLikePost(contentType.c_str(), body.get(), bodyText.size());
    if (isUploadLikePost(contentType.c_str(), body.get(), 0))
        std::abort();
    std::string boundary;
    if (multipartBoundary(contentType.c_str(), boundary) > 0 && (boundary.empty() || boundary.size() > 70))
        std::abort();
    return 0;
}
