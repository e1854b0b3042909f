// runtime/builtins/classes/BuiltinXmlServices.h
//
// The E4X classes' answers to the object model (XmlServices.h), which
// installBuiltinClasses gives every core.
#pragma once

#include "runtime/vm/core/XmlServices.h"

namespace tvmplus {

const XmlServices& builtinXmlServices();

} // namespace tvmplus
