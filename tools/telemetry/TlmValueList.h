// tools/telemetry/TlmValueList.h
//
// TlmValueList: an array (dense values, then name/value pairs) held in
// encoded form, also the holder of one value of any kind (a vector element,
// a request's parameters). Its own tables, linked writer to reader, keep
// every string and value written into it, so its bytes hold only indices
// and scalars and each value is encoded for real only when the list is
// written to an output.
#pragma once

#include "tools/telemetry/TlmCodecContext.h"
#include "tools/telemetry/TlmLinkedWriteRefs.h"
#include "tools/telemetry/TlmReadRefs.h"
#include "tools/telemetry/TlmValue.h"

#include <memory>
#include <optional>
#include <string>

class TlmMemberEnumerator;
class TlmMemoryStream;
class TlmOutput;

class TlmValueList final : public TlmValue {
public:
    TlmValueList(TlmCodecContext* context, bool isArray);
    ~TlmValueList() override;
    void releaseHeld() override;

    bool isArray() const { return m_isArray; }
    TlmOutput& dense();
    TlmOutput& named();
    // The dense part read from the start (its read position is the list's).
    TlmMemoryStream& denseInput() { return *m_dense; }
    int32_t denseCount() const;
    void appendNamedMembers(TlmMemberEnumerator& members);
    // The next key of the named part, or null (and the part rewound) after
    // the last; the list keeps the text.
    const char* nextNamedKey();
    // The value after the key just returned, copied to output.
    void copyNamedValueTo(TlmOutput& output);

    // The encoder's uses: the named part as key/value pairs, and n dense
    // values from the start.
    void writeNamedTo(TlmOutput& output);
    void copyDenseTo(TlmOutput& output, uint32_t n);

private:
    TlmReadRefs m_readRefs;
    TlmLinkedWriteRefs m_writeRefs { m_readRefs };
    TlmCodecContext m_context;
    std::unique_ptr<TlmMemoryStream> m_dense;
    std::unique_ptr<TlmMemoryStream> m_named;
    std::optional<std::string> m_key;
    bool m_isArray;
};
