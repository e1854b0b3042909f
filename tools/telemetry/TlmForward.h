// tools/telemetry/TlmForward.h: the codec's value classes by name, for the
// headers of its inputs and outputs.
#pragma once

class TlmCodecContext;
class TlmDate;
class TlmDictionary;
class TlmInput;
class TlmMemoryStream;
class TlmObject;
class TlmObjectVector;
class TlmOutput;
class TlmValue;
class TlmValueBox;
class TlmValueList;
class TlmXml;
template <typename T> class TlmNumberVector;
