// net/access/url/LocalFilePath.cpp: local URLs to file paths.
#include "net/access/url/LocalFilePath.h"

#include "net/access/UrlResolution.h"
#include "player/core/base/NumberText.h"

#include <vector>

std::string decodePercentEscapes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? hexDigitValue(uint8_t(text[i + 1])) : -1;
        const int low = high >= 0 ? hexDigitValue(uint8_t(text[i + 2])) : -1;
        if (low >= 0) {
            out += char(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool confinedRelativePath(const std::string& path, std::string& out)
{
    if (path.find('\0') != std::string::npos)
        return false;
    std::vector<std::string> segments;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(at, end - at);
        at = end + 1;
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            if (segments.empty())
                return false;
            segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    out.clear();
    for (const std::string& segment : segments) {
        if (!out.empty())
            out += '/';
        out += segment;
    }
    return true;
}

std::string localFilePath(
    const UrlResolution& url, const std::string& applicationDirectory, const std::string& storageDirectory)
{
    if (!url.isValid())
        return std::string();
    const std::string& full = url.path();
    const std::string path = decodePercentEscapes(full.substr(0, full.find_first_of("?#")));
    switch (url.schemeKind()) {
    case UrlResolution::kFile:
        return path.find('\0') == std::string::npos ? path : std::string();
    case UrlResolution::kApp:
    case UrlResolution::kAppStorage: {
        const std::string& folder
            = url.schemeKind() == UrlResolution::kApp ? applicationDirectory : storageDirectory;
        std::string relative;
        if (folder.empty() || !confinedRelativePath(path, relative) || relative.empty())
            return std::string();
        return folder.back() == '/' ? folder + relative : folder + "/" + relative;
    }
    default:
        return std::string();
    }
}
