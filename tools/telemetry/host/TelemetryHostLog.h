// tools/telemetry/host/TelemetryHostLog.h
//
// The text form of a decoded record, one line: the class name, then each
// sealed member's value and each dynamic member as name=value. Strings
// stand as they are, numbers in the shortest exact form, objects in braces
// and lists in brackets.
#pragma once

#include <string>

class TlmObject;
class TlmValueBox;

std::string formatTelemetryValue(const TlmValueBox& box);
std::string formatTelemetryRecord(TlmObject& record);
