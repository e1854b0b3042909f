// runtime/vm/core/ConstantStrings.cpp
#include "runtime/vm/core/ConstantStrings.h"

namespace tvmplus {

#define TVM_CONSTANT_TEXT(name, text) text,
const char* const kConstantStringTexts[kConstantStringCount] = { TVM_CONSTANT_STRINGS(TVM_CONSTANT_TEXT) };
const char* const kWorkerStateStringTexts[kWorkerStateStringCount]
    = { TVM_WORKER_STATE_STRINGS(TVM_CONSTANT_TEXT) };
#undef TVM_CONSTANT_TEXT

} // namespace tvmplus
