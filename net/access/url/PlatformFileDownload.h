// net/access/url/PlatformFileDownload.h
//
// PlatformFileDownload: the download object file references use on this
// platform, where downloading to a file the user picks is not offered. An
// http or https download shows the application's error alert ("Download
// Error", "File downloads not supported.") and starts nothing; any other
// scheme is a bad protocol.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class PlatformFileDownload {
public:
    static constexpr int32_t kNotStarted = 0;
    static constexpr int32_t kBadProtocol = -2;
    static constexpr const char* kAlertTitle = "Download Error";
    static constexpr const char* kAlertMessage = "File downloads not supported.";

    // The application's error alert (not fatal).
    using Alert = std::function<void(const char* title, const char* message)>;
    explicit PlatformFileDownload(Alert alert)
        : m_alert(std::move(alert))
    {
    }
    virtual ~PlatformFileDownload() = default;

    // url resolved against identityUrl, the requesting code's URL.
    virtual int32_t download(const std::string& url, const std::string& identityUrl);

private:
    Alert m_alert;
};
