// player/movie/natives/URLRequestFields.h
//
// What a load reads of a script URLRequest: the URL text with a GET
// request's data as its query, the body of a POST, and the request's
// custom headers (the URLRequestHeader elements of requestHeaders) as
// names and as the header text of the stream ("Name: value" lines).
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
// One line per header, CR LF after each; an empty value is sent as "".
std::string requestHeaderText(Toplevel* toplevel, ScriptObject* request);

} // namespace tvmplus
