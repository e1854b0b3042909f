// player/movie/natives/URLRequestFields.h
//
// What a load reads of a script URLRequest: the URL text with a GET
// request's data as its query, the body of a POST, and the request's
// custom headers (the URLRequestHeader elements of requestHeaders) as
// names and as the header text of the stream.
#pragma once

#include <string>
#include <vector>

namespace tvmplus {

class ScriptObject;
class Toplevel;

// TypeError 2007 naming "url" when the request has no URL. With data and
// the method "GET" (or "get") the data's text is appended as the query:
// after a "?" when the URL has none, else directly.
std::string requestUrlWithQuery(Toplevel* toplevel, ScriptObject* request);
// The body of a "POST" (or "post") request with data: a ByteArray's bytes,
// else the data's text; empty otherwise.
std::string requestBody(Toplevel* toplevel, ScriptObject* request);
std::vector<std::string> requestHeaderNames(Toplevel* toplevel, ScriptObject* request);
// The header text the stream sends: the request's content type, then its
// custom headers (an empty value is sent as ""). A header script code may
// not set, or a bad value or content type, raises ArgumentError 2096 naming
// it; a text of 8192 characters or more raises 2145.
std::string requestHeaderText(Toplevel* toplevel, ScriptObject* request);

} // namespace tvmplus
