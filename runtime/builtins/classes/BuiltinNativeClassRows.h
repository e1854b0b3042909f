// runtime/builtins/classes/BuiltinNativeClassRows.h
//
// The native-class rows of the builtin classes written so far, in the
// builtin library's class numbering: each row's creator makes the class
// object (writing its instance hook first), and its sizes give the class
// and instance Traits the native part the objects really have. The
// generated tables of the builtin library take over once every native
// class exists; until then a host binds the builtin block with these rows.
#pragma once

#include "runtime/vm/exec/NativeClassEntry.h"

namespace tvmplus {

// Ended by the end-of-table row; the program's data.
const NativeClassEntry* builtinNativeClassRows();

} // namespace tvmplus
