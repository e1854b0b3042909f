// runtime/vm/core/ErrorMessages.cpp: the core's message table. The texts
// are the system's own and must stay word for word; "%1" to "%3" stand for
// the values a message names.
#include "runtime/vm/core/ErrorMessages.h"

namespace tvmplus {

// The previous extern declaration gives the table external linkage.
// One row per line, as tools/libgen/error_ids.py reads it.
// clang-format off
constexpr ErrorMessage kErrorMessages[kErrorMessageCount] = {
    {1000, "The system is out of memory."},
    {1001, "The method %1 is not implemented."},
    {1002, "Number.toPrecision has a range of 1 to 21. Number.toFixed and Number.toExponential have a range of 0 to 20. Specified value is not within expected range."},
    {1003, "The radix argument must be between 2 and 36; got %1."},
    {1004, "Method %1 was invoked on an incompatible object."},
    {1005, "Array index is not a positive integer (%1)."},
    {1006, "%1 is not a function."},
    {1007, "Instantiation attempted on a non-constructor."},
    {1008, "%1 is ambiguous; Found more than one matching binding."},
    {1009, "Cannot access a property or method of a null object reference."},
    {1010, "A term is undefined and has no properties."},
    {1011, "Method %1 contained illegal opcode %2 at offset %3."},
    {1012, "The last instruction exceeded code size."},
    {1013, "Cannot call OP_findproperty when scopeDepth is 0."},
    {1014, "Class %1 could not be found."},
    {1015, "Method %1 cannot set default xml namespace"},
    {1016, "Descendants operator (..) not supported on type %1."},
    {1017, "Scope stack overflow occurred."},
    {1018, "Scope stack underflow occurred."},
    {1019, "Getscopeobject %1 is out of bounds."},
    {1020, "Code cannot fall off the end of a method."},
    {1021, "At least one branch target was not on a valid instruction in the method."},
    {1022, "Type void may only be used as a function return type."},
    {1023, "Stack overflow occurred."},
    {1024, "Stack underflow occurred."},
    {1025, "An invalid register %1 was accessed."},
    {1026, "Slot %1 exceeds slotCount=%2 of %3."},
    {1027, "Method_info %1 exceeds method_count=%2."},
    {1028, nullptr},
    {1029, nullptr},
    {1030, "Stack depth is unbalanced. %1 != %2."},
    {1031, "Scope depth is unbalanced. %1 != %2."},
    {1032, "Cpool index %1 is out of range %2."},
    {1033, "Cpool entry %1 is wrong type."},
    {1034, "Type Coercion failed: cannot convert %1 to %2."},
    {1035, "Illegal super expression found in method %1."},
    {1037, "Cannot assign to a method %1 on %2."},
    {1038, nullptr},
    {1039, "Cannot verify method until it is referenced."},
    {1040, "The right-hand side of instanceof must be a class or function."},
    {1041, "The right-hand side of operator must be a class."},
    {1042, "Not an TQB file.  major_version=%1 minor_version=%2."},
    {1043, nullptr},
    {1044, nullptr},
    {1045, "Unsupported traits kind=%1."},
    {1046, "MethodInfo-%1 referenced before definition."},
    {1047, "No entry point was found."},
    {1049, "Prototype objects must be vanilla Objects."},
    {1050, "Cannot convert %1 to primitive."},
    {1051, "Illegal early binding access to %1."},
    {1052, "Invalid URI passed to %1 function."},
    {1053, "Illegal override of %1 in %2."},
    {1054, "Illegal range or target offsets in exception handler."},
    {1056, "Cannot create property %1 on %2."},
    {1057, "%1 can only contain methods."},
    {1058, "Illegal operand type: %1 must be %2."},
    {1059, "ClassInfo-%1 is referenced before definition."},
    {1060, "ClassInfo %1 exceeds class_count=%2."},
    {1061, nullptr},
    {1063, "Argument count mismatch on %1. Expected %2, got %3."},
    {1064, "Cannot call method %1 as constructor."},
    {1065, "Variable %1 is not defined."},
    {1066, "The form function('function body') is not supported."},
    {1067, nullptr},
    {1068, "%1 and %2 cannot be reconciled."},
    {1069, "Property %1 not found on %2 and there is no default value."},
    {1070, "Method %1 not found on %2"},
    {1071, "Function %1 has already been bound to %2."},
    {1072, "Disp_id 0 is illegal."},
    {1073, nullptr},
    {1074, "Illegal write to read-only property %1 on %2."},
    {1075, "Math is not a function."},
    {1076, "Math is not a constructor."},
    {1077, "Illegal read of write-only property %1 on %2."},
    {1078, "Illegal opcode/multiname combination: %1<%2>."},
    {1079, "Native methods are not allowed in loaded code."},
    {1080, "Illegal value for namespace."},
    {1081, nullptr},
    {1082, "No default namespace has been set."},
    {1083, "The prefix \"%1\" for element \"%2\" is not bound."},
    {1084, "Element or attribute (\"%1\") does not match QName production: QName::=(NCName':')?NCName."},
    {1085, "The element type \"%1\" must be terminated by the matching end-tag \"</%2>\"."},
    {1086, "The %1 method only works on lists containing one item."},
    {1087, "Assignment to indexed XML is not allowed."},
    {1088, "The markup in the document following the root element must be well-formed."},
    {1089, "Assignment to lists with more than one item is not supported."},
    {1090, "XML parser failure: element is malformed."},
    {1091, "XML parser failure: Unterminated CDATA section."},
    {1092, "XML parser failure: Unterminated XML declaration."},
    {1093, "XML parser failure: Unterminated DOCTYPE declaration."},
    {1094, "XML parser failure: Unterminated comment."},
    {1095, "XML parser failure: Unterminated attribute."},
    {1096, "XML parser failure: Unterminated element."},
    {1097, "XML parser failure: Unterminated processing instruction."},
    {1098, "Illegal prefix %1 for no namespace."},
    {1100, "Cannot supply flags when constructing one RegExp from another."},
    {1101, "Cannot verify method %1 with unknown scope."},
    {1102, "Illegal default value for type %1."},
    {1103, "Class %1 cannot extend final base class."},
    {1104, "Attribute \"%1\" was already specified for element \"%2\"."},
    {1107, "The TQB data is corrupt, attempt to read out of bounds."},
    {1108, "The OP_newclass opcode was used with the incorrect base class."},
    {1109, "Attempt to directly call unbound function %1 from method %2."},
    {1110, "%1 cannot extend %2."},
    {1111, "%1 cannot implement %2."},
    {1112, "Argument count mismatch on class coercion.  Expected 1, got %1."},
    {1113, "OP_newactivation used in method without NEED_ACTIVATION flag."},
    {1114, "OP_getglobalslot or OP_setglobalslot used with no global scope."},
    {1115, "%1 is not a constructor."},
    {1116, "second argument to Function.prototype.apply must be an array."},
    {1117, "Invalid XML name: %1."},
    {1118, "Illegal cyclical loop between nodes."},
    {1119, "Delete operator is not supported with operand of type %1."},
    {1120, "Cannot delete property %1 on %2."},
    {1121, "Method %1 has a duplicate method body."},
    {1122, "Interface method %1 has illegal method body."},
    {1123, "Filter operator not supported on type %1."},
    {1124, "OP_hasnext2 requires object and index to be distinct registers."},
    {1125, "The index %1 is out of range %2."},
    {1126, "Cannot change the length of a fixed Vector."},
    {1127, "Type application attempted on a non-parameterized type."},
    {1128, "Incorrect number of type parameters for %1. Expected %2, got %3."},
    {1129, "Cyclic structure cannot be converted to JSON string."},
    {1131, "Replacer argument to JSON stringifier must be an array or a two parameter function."},
    {1132, "Invalid JSON parse input."},
    {1500, nullptr},
    {1501, nullptr},
    {1502, "A script has executed for longer than the default timeout period of 15 seconds."},
    {1503, "A script failed to exit after 30 seconds and was terminated."},
    {1504, nullptr},
    {1505, nullptr},
    {1506, "The specified range is invalid."},
    {1507, "Argument %1 cannot be null."},
    {1508, "The value specified for argument %1 is invalid."},
    {1510, "When the callback argument is a method of a class, the optional this argument must be null."},
    {1511, "Worker is already started."},
    {1512, nullptr},
    {1513, "Worker has terminated.\""},
    {1514, "unlock() with no preceding matching lock()."},
    {1515, "Invalid condition timeout value: %1."},
    {1516, "Condition cannot notify if associated mutex is not owned."},
    {1517, "Condition cannot notifyAll if associated mutex is not owned."},
    {1518, "Condition cannot wait if associated mutex is not owned."},
    {1519, "Condition cannot be initialized."},
    {1520, "Mutex cannot be initialized."},
    {1521, "Only the worker's parent may call start."},
    {2004, "One of the parameters is invalid."},
    {2006, "The supplied index is out of bounds."},
    {2007, "Parameter %1 must be non-null."},
    {2008, "Parameter %1 must be one of the accepted values."},
    {2012, "%1 class cannot be instantiated."},
    {2030, "End of file was encountered."},
    {2058, "There was an error decompressing the data."},
    {2085, "Parameter %1 must be non-empty string."},
    {2088, "The Proxy class does not implement getProperty. It must be overridden by a subclass."},
    {2089, "The Proxy class does not implement setProperty. It must be overridden by a subclass."},
    {2090, "The Proxy class does not implement callProperty. It must be overridden by a subclass."},
    {2091, "The Proxy class does not implement hasProperty. It must be overridden by a subclass."},
    {2092, "The Proxy class does not implement deleteProperty. It must be overridden by a subclass."},
    {2093, "The Proxy class does not implement getDescendants. It must be overridden by a subclass."},
    {2105, "The Proxy class does not implement nextNameIndex. It must be overridden by a subclass."},
    {2106, "The Proxy class does not implement nextName. It must be overridden by a subclass."},
    {2107, "The Proxy class does not implement nextValue. It must be overridden by a subclass."},
    {2108, "The value %1 is not a valid Array length."},
    {2173, "Unable to read object in stream.  The class %1 does not implement vexa.utils.IExternalizable but is aliased to an externalizable class."},
    {3735, "This API cannot accept shared ByteArrays."},
    {3806, "ByteArray.shareable is no longer supported."},
    {3807, nullptr},
};
// clang-format on

namespace {

// Checks the table's order by comparing each row with the one before it. The comparison is >=, so
// a repeated number fails just as a descending one does: 1035 followed by 1037 passes, while 1037
// followed by 1037 or by 1036 is refused. Gaps between numbers are fine. Being constexpr, it can
// run inside the static_assert below, so the check costs nothing at run time.
constexpr bool sortedWithoutDuplicates()
{
    // Starts at 1 because row 0 has no predecessor. The last pair compared is rows 166 and 167,
    // that is 3806 and 3807.
    for (int32_t i = 1; i < kErrorMessageCount; ++i)
        if (kErrorMessages[i - 1].id >= kErrorMessages[i].id)
            return false;
    return true;
}
// This also guards the row count. The array's length is fixed by kErrorMessageCount, so if a row
// is deleted without lowering the constant, the tail is filled with a zeroed row whose id is 0;
// 3807 >= 0 then fails the check and the build stops. A row too many is already a compile error,
// as the array has more initialisers than elements. Adding or removing a number therefore means
// editing the constant in the header too, and putting the new row at its sorted place rather than
// at the end.
static_assert(sortedWithoutDuplicates(), "the lookup bisects: ids must ascend");

} // namespace

// Finds the row by bisection for the first id that is not below errorId, then tests that row for
// equality. With 168 rows the loop runs at most eight times. Any int32_t may be passed, including
// zero and negative numbers, since a number outside the table just ends at one of its edges and
// fails the final test. The text returned is a string literal in static storage: the caller must
// not free it, and it still contains its "%1" to "%3" placeholders. Callers have to be ready for
// null.
const char* findErrorMessage(int32_t errorId)
{
    // Both bounds are inclusive, and row low always exists. If the table holds errorId at all, its
    // row lies between low and high throughout the search; each step below keeps that true.
    int32_t low = 0;
    int32_t high = kErrorMessageCount - 1;
    // The loop ends when one candidate is left, not when a match is seen. Looking up 1009, the
    // middle rows are 83 (1087), 41 (1042), 20 (1020) and 10 (1010), each of which lowers high;
    // then 5 (1005) and 8 (1008) raise low to 9; then row 9 (1009) itself sets high to 9 and the
    // loop stops there.
    while (low < high) {
        // Rounds down, so middle is below high whenever low is below high. That is what makes the
        // step high = middle shrink the range; rounding up would leave low = 9, high = 10
        // unchanged forever when row 10 is not below errorId. The sum is at most 166 + 167, so it
        // cannot overflow.
        const int32_t middle = (low + high) / 2;
        // A row below errorId can be dropped together with everything before it, hence middle + 1.
        // Otherwise the row may be the match itself, so it has to stay in the range and high
        // becomes middle, not middle - 1.
        if (kErrorMessages[middle].id < errorId)
            low = middle + 1;
        else
            high = middle;
    }
    // The equality test is needed because the search ends on some row even when the number is
    // absent. For 1036, which has no row, it stops at row 36, whose id is 1037, and the answer is
    // null. A number below 1000 stops at row 0 and one above 3807 at row 167, with the same
    // result. For 1028 the row is found but its text is null, so the caller cannot tell that case
    // from a missing row.
    return kErrorMessages[low].id == errorId ? kErrorMessages[low].text : nullptr;
}

} // namespace tvmplus
