// platform/ios/app/ContentVersionGate.h
//
// The runtime's version gate: which root content it runs, and at which API
// version. A descriptor names its release by its namespace (the runtime's
// namespace prefix, "/zarn/application/" and the release number); a movie
// names its content version in its header's fourth byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace contentgate {

// The runtime maker's namespace prefix (a project choice).
inline constexpr const char* kNamespacePrefix = "http://ns.zarn.example";
// The content version that passes whatever the runtime's maximum.
inline constexpr int kAnyContentVersion = 255;

// The descriptor namespace of a release ("2.7"): the prefix,
// "/zarn/application/" and the release.
std::string namespaceOfRelease(const std::string& release);
// The API version a descriptor namespace asks for: one of the known
// releases' by exact text, else 1.
int32_t namespaceApiVersion(const std::string& namespaceUri);

// The content version in the header of the movie file at path: the fourth
// byte after one of the movie signatures when it is not 0; none when the
// file cannot be read or is no movie.
std::optional<int> readContentVersion(const std::string& path);
// Whether a content URL is read for its version: "app:" in any case.
bool isApplicationUrl(const std::string& url);

// The gate's verdict: whether the content runs, and the API version the
// player runs it at (the smaller of the content's and the namespace's).
struct Verdict {
    bool allowed = false;
    int32_t apiVersion = 1;
};
// contentVersion none: content without a version, which counts as
// maxContentVersion. A version above the maximum is refused unless
// allowNewerContent, which runs it as the maximum; 255 always passes.
Verdict checkContentVersion(
    std::optional<int> contentVersion, int maxContentVersion, bool allowNewerContent, int32_t namespaceApi);

} // namespace contentgate
