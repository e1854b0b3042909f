// runtime/vm/core/OpcodeFormat.h
//
// The instruction printer of verbose traces (TvmCore::formatOpcode): one
// bytecode instruction as its name and its operands, with pool indices shown
// as the constants they name. What it reads from the method's constant pool
// goes through OpcodeFormatPool.
//
// Code is read only up to the end given: an instruction whose operands run
// past it is printed as its name and " invalid".
#pragma once

#include <cstdint>

namespace tvmplus {

class Namespace;
class String;
class TextWriter;
class Traits;

// The constants of a pool as the printer sees them. Counts include entry 0,
// which the bytecode never names for constants.
class OpcodeFormatPool {
public:
    virtual ~OpcodeFormatPool() = default;
    virtual uint32_t intCount() const = 0;
    virtual int32_t intAt(uint32_t index) const = 0;
    virtual uint32_t uintCount() const = 0;
    virtual uint32_t uintAt(uint32_t index) const = 0;
    virtual uint32_t doubleCount() const = 0;
    virtual double doubleAt(uint32_t index) const = 0;
    virtual uint32_t stringCount() const = 0;
    virtual String* stringAt(uint32_t index) const = 0;
    virtual uint32_t namespaceCount() const = 0;
    virtual Namespace* namespaceAt(uint32_t index) const = 0;
    virtual uint32_t methodCount() const = 0;
    // The method's printable name, or null when it has none.
    virtual String* methodNameAt(uint32_t index) const = 0;
    virtual uint32_t classCount() const = 0;
    virtual const Traits* classTraitsAt(uint32_t index) const = 0;
    virtual uint32_t multinameCount() const = 0;
    // The full form of the multiname at an index in [1, multinameCount()).
    virtual void writeMultiname(TextWriter& writer, uint32_t index) const = 0;
};

// The variable-length operand at cursor: up to five bytes, seven bits each,
// low group first; a byte below 0x80 ends it, and the fifth byte supplies
// bits 28 and up. Nothing at or past end is read: false when the operand
// runs past end.
bool readU30(const uint8_t*& cursor, const uint8_t* end, uint32_t& value);

} // namespace tvmplus
