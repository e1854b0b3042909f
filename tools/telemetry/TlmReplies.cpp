// tools/telemetry/TlmReplies.cpp
#include "tools/telemetry/TlmReplies.h"

TlmClass& tlmResponseClass()
{
    static TlmStaticClass cls(".response", { "result", "error", "id" });
    return cls;
}

TlmClass& tlmErrorClass()
{
    static TlmStaticClass cls(".error", { "code", "message", "data" });
    return cls;
}
