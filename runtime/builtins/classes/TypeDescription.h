// runtime/builtins/classes/TypeDescription.h
//
// describeTypeDescription: a value's type as plain script objects and
// arrays (the description describeTypeJSON answers and the JSON writer
// reads), built through a TypeDescriptionBuilder's key strings.
//
// Members ("variables", "accessors", "methods") come from one merged
// table of the class chain's own binding tables, root first, so a level's
// entry replaces its base's of the same name and namespace; they appear in
// that table's slot order.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class ScriptObject;
class TypeDescriptionBuilder;

// The flags of describeTypeJSON.
namespace describe_flags {
inline constexpr uint32_t kHideNsUriMethods = 1;
inline constexpr uint32_t kIncludeBases = 2;
inline constexpr uint32_t kIncludeInterfaces = 4;
inline constexpr uint32_t kIncludeVariables = 8;
inline constexpr uint32_t kIncludeAccessors = 16;
inline constexpr uint32_t kIncludeMethods = 32;
inline constexpr uint32_t kIncludeMetadata = 64;
inline constexpr uint32_t kIncludeConstructor = 128;
inline constexpr uint32_t kIncludeTraits = 256;
inline constexpr uint32_t kUseItraits = 512;
inline constexpr uint32_t kHideObject = 1024;
// Every flag but kUseItraits: the platform API's describeType.
inline constexpr uint32_t kVexa10Flags = 1535;
} // namespace describe_flags

// The description of value's type under flags, or null when USE_ITRAITS
// finds no instance type (or the value has no type).
ScriptObject* describeTypeDescription(TypeDescriptionBuilder& builder, Atom value, uint32_t flags);

} // namespace tvmplus
