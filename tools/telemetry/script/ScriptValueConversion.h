// tools/telemetry/script/ScriptValueConversion.h
//
// Script values to the telemetry codec's values and back. Values without a
// form on the wire (functions, movie clips, namespaces) become null; a
// conversion never fails for a value. Player thread only.
#pragma once

#include "runtime/vm/core/Atom.h"

#include <cstdint>

class TlmOutput;
class TlmValueBox;

namespace tvmplus {

class ForwardConversionCache;
class ReverseConversionCache;
class Toplevel;

// value as a codec value in out. Without a cache, one is made for this
// call and freed at its end; with one, objects met in earlier calls on it
// become the same payload.
void toTelemetryValue(Toplevel* toplevel, int32_t qmvVersion, Atom value, TlmValueBox& out,
    ForwardConversionCache* cache = nullptr);
// toTelemetryValue, then the value written to output.
void writeScriptValue(TlmOutput& output, Toplevel* toplevel, int32_t qmvVersion, Atom value,
    ForwardConversionCache* cache = nullptr);
// value as a script value; without a cache, one is made for this call.
Atom fromTelemetryValue(
    const TlmValueBox& value, Toplevel* toplevel, ReverseConversionCache* cache = nullptr);

// A new[] copy of text, cut at the longest text the codec can send.
char* dupCString(const char* text);

} // namespace tvmplus
