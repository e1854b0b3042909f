// player/movie/natives/URLRequestFields.cpp
#include "player/movie/natives/URLRequestFields.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/URLRequest.h"
#include "gen/platform/URLRequestHeader.h"
#include "net/access/RequestHeaderText.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

constexpr int32_t kHeaderRefused = 2096;
constexpr int32_t kHeadersTooLong = 2145;
constexpr size_t kLongestHeaderText = 8191;

bool isMethod(String* method, const char* upper, const char* lower)
{
    return method && (method->equalsLatin1(upper) || method->equalsLatin1(lower));
}

bool hasData(Atom data)
{
    return data != kUndefinedAtom && !atomIsNull(data);
}

std::string textOfAtom(Toplevel* toplevel, Atom value)
{
    String* text = toplevel->core()->atomToString(value);
    return text ? textOf(text) : std::string();
}

// Each URLRequestHeader element as {name, value}; others are skipped.
std::vector<std::pair<std::string, std::string>> headers(Toplevel* toplevel, ScriptObject* request)
{
    std::vector<std::pair<std::string, std::string>> found;
    ArrayObject* list = platformlib::URLRequestSlotsAccess<>(request).requestHeaders();
    if (!list)
        return found;
    ClassClosure* headerClass = platformlib::URLRequestHeader_class(toplevel);
    const uint32_t count = list->getLength();
    for (uint32_t i = 0; i < count; ++i) {
        const Atom item = list->getUintProperty(i);
        if (!atomIsObject(item) || !headerClass->isInstance(item))
            continue;
        platformlib::URLRequestHeaderSlotsAccess<> header(atomPointer<ScriptObject>(item));
        std::string name = header.name() ? textOf(header.name()) : std::string();
        std::string value = header.value() ? textOf(header.value()) : std::string();
        if (name.empty())
            continue;
        if (value.empty())
            value = "\"\"";
        found.emplace_back(std::move(name), std::move(value));
    }
    return found;
}

} // namespace

std::string requestUrlWithQuery(Toplevel* toplevel, ScriptObject* request)
{
    platformlib::URLRequestSlotsAccess<> slots(request);
    if (!slots.url())
        static_cast<PlayerToplevel*>(toplevel)->checkNull(nullptr, "url");
    std::string url = textOf(slots.url());
    if (hasData(slots.data()) && isMethod(slots.method(), "GET", "get")) {
        if (url.find('?') == std::string::npos)
            url += '?';
        url += textOfAtom(toplevel, slots.data());
    }
    return url;
}

std::string requestBody(Toplevel* toplevel, ScriptObject* request)
{
    platformlib::URLRequestSlotsAccess<> slots(request);
    const Atom data = slots.data();
    if (!hasData(data) || !isMethod(slots.method(), "POST", "post"))
        return std::string();
    if (atomIsObject(data)) {
        if (auto* bytes = dynamic_cast<ByteArrayObject*>(atomPointer<ScriptObject>(data))) {
            const uint8_t* start = bytes->store().readableBuffer();
            return std::string(reinterpret_cast<const char*>(start), bytes->getLength());
        }
    }
    return textOfAtom(toplevel, data);
}

std::vector<std::string> requestHeaderNames(Toplevel* toplevel, ScriptObject* request)
{
    std::vector<std::string> names;
    for (auto& header : headers(toplevel, request))
        names.push_back(header.first);
    return names;
}

std::string requestHeaderText(Toplevel* toplevel, ScriptObject* request)
{
    String* type = platformlib::URLRequestSlotsAccess<>(request).contentType();
    const RequestHeaderText built = buildRequestHeaderText(
        type ? textOf(type) : std::string(), headers(toplevel, request), HeaderRefusal::Stop);
    if (built.refused)
        toplevel->throwArgumentErrorName(kHeaderRefused, built.offending.c_str());
    if (built.text.size() > kLongestHeaderText)
        toplevel->throwArgumentError(kHeadersTooLong);
    return built.text;
}

} // namespace tvmplus
