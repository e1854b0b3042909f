// tools/telemetry/host/TelemetryHostLog.cpp
#include "tools/telemetry/host/TelemetryHostLog.h"

#include "tools/telemetry/TlmGenericObject.h"
#include "tools/telemetry/TlmInput.h"
#include "tools/telemetry/TlmMemoryStream.h"
#include "tools/telemetry/TlmValueBox.h"
#include "tools/telemetry/TlmValueList.h"
#include "tools/telemetry/TlmValues.h"

#include <cstdio>

namespace {

std::string number(double d)
{
    char text[64];
    if (d == double(int64_t(d)) && d > -1e15 && d < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", d);
        return text;
    }
    std::snprintf(text, sizeof text, "%.17g", d);
    double back = 0;
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, d);
        std::sscanf(text, "%lf", &back);
        if (back == d)
            break;
    }
    return text;
}

std::string formatObject(TlmObject& object, const char* open, const char* close)
{
    std::string line = open;
    line += object.classDescriptor()->className();
    auto* generic = dynamic_cast<TlmGenericObject*>(&object);
    if (generic) {
        for (size_t i = 0; i < generic->sealedCount(); ++i)
            line += " " + formatTelemetryValue(generic->sealed(i));
        for (size_t i = 0; i < generic->dynamicCount(); ++i)
            line += " " + generic->dynamicName(i) + "=" + formatTelemetryValue(generic->dynamicValue(i));
    }
    return line + close;
}

// A byte array by its length; one of NUL-ended texts (the samplers' name
// maps) also by its texts, so that a log shows the methods' names.
std::string bytesText(const TlmMemoryStream& bytes)
{
    std::string text = "bytes:" + std::to_string(bytes.length());
    const uint8_t* data = bytes.data();
    const uint32_t length = bytes.length();
    if (length == 0 || data[length - 1] != 0)
        return text;
    for (uint32_t i = 0; i < length; ++i)
        if (data[i] != 0 && (data[i] < 0x20 || data[i] == 0x7F))
            return text;
    text += " ";
    for (uint32_t i = 0; i + 1 < length; ++i)
        text += data[i] ? char(data[i]) : '|';
    return text;
}

template <typename T> std::string vectorText(const TlmNumberVector<T>& vector)
{
    std::string text = "<";
    for (uint32_t i = 0; i < vector.length(); ++i)
        text += (i ? " " : "") + number(double(vector.elements[i]));
    return text + ">";
}

std::string formatList(TlmValueList& list)
{
    std::string text = "[";
    TlmMemoryStream& dense = list.denseInput();
    dense.clearError();
    dense.setReadPosition(0);
    for (int32_t i = 0; i < list.denseCount(); ++i) {
        TlmValueBox box;
        if (!box.readFrom(dense))
            break;
        text += (i ? " " : "") + formatTelemetryValue(box);
    }
    return text + "]";
}

} // namespace

std::string formatTelemetryValue(const TlmValueBox& box)
{
    switch (box.type()) {
    case 0:
    case 1:
    case TlmValueBox::kEmpty:
        return "null";
    case 2:
    case 3:
        return box.boolean() ? "true" : "false";
    case 4:
        return std::to_string(box.integer());
    case 5:
        return number(box.number());
    case 6:
        return box.string();
    case 8:
        return "date:" + number(static_cast<TlmDate*>(box.value())->time);
    case 9:
        return formatList(*static_cast<TlmValueList*>(box.value()));
    case 10:
        return formatObject(*static_cast<TlmObject*>(box.value()), "{", "}");
    case 12:
        return bytesText(*static_cast<TlmMemoryStream*>(box.value()));
    case 13:
        return vectorText(*static_cast<TlmIntVector*>(box.value()));
    case 14:
        return vectorText(*static_cast<TlmUintVector*>(box.value()));
    case 15:
        return vectorText(*static_cast<TlmDoubleVector*>(box.value()));
    default:
        return "kind:" + std::to_string(box.type());
    }
}

std::string formatTelemetryRecord(TlmObject& record)
{
    return formatObject(record, "", "");
}
