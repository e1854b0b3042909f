// player/core/net/fuzz/URLDecodingFuzz.cpp: URL-encoded text decoded unit by
// unit under every option, and multi-byte unescaping, over a text held in a
// block of exactly its size: no decoder may read past the text. The first
// byte picks the options and the version.
#include "player/core/base/VexaString.h"
#include "player/core/net/URLDecoding.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    URLDecodeOptions options;
    options.version = 5 + (flags >> 5);
    options.raw = flags & 1;
    options.keepNul = flags & 2;
    options.keepSeparators = flags & 4;
    options.codePageRuns = flags & 8;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t length = std::strlen(text.c_str());
    std::unique_ptr<char[]> exact(new char[length + 1]);
    std::memcpy(exact.get(), text.c_str(), length + 1);
    VexaString out;
    const char* end = exact.get() + length;
    for (const char* p = exact.get(); *p;) {
        const char* next = decodeURLChar(p, out, options);
        // Every unit moves forward and stays within the text.
        if (next <= p || next > end)
            std::abort();
        p = next;
    }
    const std::string unescaped = unescapeMultiByteText(text, flags & 16, false);
    // Unescaping never lengthens a text unless code-page runs grow to UTF-8.
    if (!(flags & 16) && unescaped.size() > text.size())
        std::abort();
    return 0;
}
