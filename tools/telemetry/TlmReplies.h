// tools/telemetry/TlmReplies.h
//
// The replies of the command protocol, transient objects on the stack:
// ".response" {result, error, id} with a boolean, an unsigned or no result,
// and the ".error" {code, message, data} of a failed command.
#pragma once

#include "tools/telemetry/TlmObject.h"
#include "tools/telemetry/TlmOutput.h"

#include <cstdint>

TlmClass& tlmResponseClass();
TlmClass& tlmErrorClass();

enum TlmErrorCode : int32_t { kTlmInvalidMethod = -2, kTlmInvalidParameters = -3 };

class TlmErrorObject final : public TlmObject {
public:
    TlmErrorObject(int32_t code, const char* message)
        : m_code(code)
        , m_message(message)
    {
    }
    TlmClass* classDescriptor() override { return &tlmErrorClass(); }
    void writeSealedMembers(TlmOutput& output) override
    {
        output.writeInt(m_code);
        output.writeString(m_message);
        output.writeString(nullptr);
    }
    bool isTransient() const override { return true; }

private:
    int32_t m_code;
    const char* m_message;
};

// A reply whose result is written by writeResult.
template <typename WriteResult> class TlmResponse final : public TlmObject {
public:
    TlmResponse(WriteResult writeResult, TlmErrorObject* error, int32_t id)
        : m_writeResult(writeResult)
        , m_error(error)
        , m_id(id)
    {
    }
    TlmClass* classDescriptor() override { return &tlmResponseClass(); }
    void writeSealedMembers(TlmOutput& output) override
    {
        m_writeResult(output);
        output.writeObject(m_error);
        output.writeInt(m_id);
    }
    bool isTransient() const override { return true; }

private:
    WriteResult m_writeResult;
    TlmErrorObject* m_error;
    int32_t m_id;
};
