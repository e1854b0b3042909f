// player/core/net/fuzz/UploadVariablesFuzz.cpp
//
// libFuzzer target of the upload body's variables: the input is the URL
// variables text of an upload, decoded by the player's rules (legacy and
// code-page), built into the multipart prefix. A crash, a sanitizer report
// or a hang is a fault; the prefix must start with the "Filename" part and
// end with the file part's head.
//
// Fuzz build (scripts/fuzz.sh): target UploadVariablesFuzz.
// Seeds: player/core/net/fuzz/UploadVariables/seeds.
#include "net/access/url/UploadBody.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/net/URLDecoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UploadBody::setVariableDecoder(&decodeUploadVariable);
    const std::string variables(reinterpret_cast<const char*>(data), size);
    CTFileManager files;
    for (const bool codePage : { false, true }) {
        UploadBody body(files);
        body.makeBoundary();
        body.buildPrefix("f.bin", "Filedata", variables, codePage ? 6 : 10, codePage);
        const std::string& prefix = body.prefix();
        const std::string tail = "Content-Type: application/octet-stream\r\n\r\n";
        if (prefix.rfind("--" + body.boundary() + "\r\n", 0) != 0 || prefix.size() < tail.size()
            || prefix.compare(prefix.size() - tail.size(), tail.size(), tail) != 0)
            std::abort();
    }
    return 0;
}
