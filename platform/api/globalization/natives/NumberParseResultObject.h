// platform/api/globalization/natives/NumberParseResultObject.h
//
// NumberParseResultObject: the native half of NumberParseResult, a parsed
// value and where its number began and ended in the text.
#pragma once

#include "gen/platform/NumberParseResult.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class NumberParseResultObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    void init(double value, int32_t startIndex, int32_t endIndex)
    {
        m_value = value;
        m_startIndex = startIndex;
        m_endIndex = endIndex;
    }

    // --- Natives (declaration order) ----------------------------------------------
    double getValue() const { return m_value; }
    int32_t getStartIndex() const { return m_startIndex; }
    int32_t getEndIndex() const { return m_endIndex; }

private:
    double m_value = 0;
    int32_t m_startIndex = 0;
    int32_t m_endIndex = 0;
};

class NumberParseResultClass final : public ClassClosure {
public:
    explicit NumberParseResultClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = NumberParseResultObject;
};

} // namespace tvmplus
