// player/core/vm/URLRequestFields.h
//
// What a load reads of a script URLRequest: the URL text with a GET
// request's data as its query, the body of a POST, and the request's
// custom headers (the URLRequestHeader elements of requestHeaders) as
// the header text of the stream; the digest's form, the login
// credentials the player keeps for the request's host, and the response URL
// a load leaves in its request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class URLStream;

namespace tvmplus {

class PlayerToplevel;
class ScriptObject;
class Toplevel;

// A signed library's digest: SHA-256, 32 bytes, written as 64 hexadecimal
// digits (a high and a low digit per byte).
constexpr size_t kRequestDigestSize = 32;
bool parseRequestDigest(const std::string& text, uint8_t out[kRequestDigestSize]);
std::string requestDigestText(const uint8_t digest[kRequestDigestSize]); // upper case

// text resolved by the player for the calling content; text itself when it
// does not resolve.
std::string resolveForCaller(PlayerToplevel* toplevel, const std::string& text);

// The user name and password stored for a URL's host ("host:port", or the
// host alone for ports 80 and 443) in the player's login-credential table;
// an empty user when none.
struct LoginCredentials {
    std::string user;
    std::string password;
};
LoginCredentials requestLoginCredentials(Toplevel* toplevel, const std::string& resolvedUrl);

// The final URL of the request's last load, which useRedirectedURL reads.
void recordResponseURL(Toplevel* toplevel, ScriptObject* request, const std::string& url);

// TypeError 2007 naming "url" when the request has no URL. A URL made by
// useRedirectedURL stands for the request's own. With data and
// the method "GET" (or "get") the data's text is appended as the query:
// after a "?" when the URL has none, else directly.
std::string requestUrlWithQuery(Toplevel* toplevel, ScriptObject* request);
// The body of a "POST" (or "post") request with data, or of any request
// with data made by code holding httpAll: a ByteArray's bytes, else the
// data's text; empty otherwise.
std::string requestBody(Toplevel* toplevel, ScriptObject* request);
// The header text the stream sends: the request's content type, then its
// custom headers (an empty value is sent as ""). A header script code may
// not set (for a request made by code holding httpAll: one its
// shouldFilterHTTPHeader refuses), or a bad value or content type, raises
// ArgumentError 2096 naming it; a text of 8192 characters or more raises
// 2145.
std::string requestHeaderText(Toplevel* toplevel, ScriptObject* request);

// The header block navigateToURL and sendToURL send, as header lines: the
// request's content type as "Content-Type" (the form type when none was
// set), then its custom headers (an empty value is sent as ""). No
// name is refused here and nothing raises: simple is false when a header is
// not one a page may send anywhere without the server's leave (see
// isSimpleHeaderSet), or when a name or value holds what a header line
// cannot; the block is then empty.
struct RequestHeaderBlock {
    std::string lines;
    bool simple = true;
    // A "multipart/form-data" content type is among the lines.
    bool multipart = false;
};
RequestHeaderBlock requestSimpleHeaderBlock(Toplevel* toplevel, ScriptObject* request);

// What a load's transport is asked besides the URL, body and headers: the
// method, the user agent, the request options and the idle time-out.
void applyRequestOptions(ScriptObject* request, URLStream& stream);

} // namespace tvmplus
