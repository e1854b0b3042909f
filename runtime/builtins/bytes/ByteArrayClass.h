// runtime/builtins/bytes/ByteArrayClass.h
//
// ByteArrayClass: the class object of ByteArray. It holds the object
// encoding new byte arrays start with (3 when the class object is made; its
// setter stores any value unchecked). Its prototype is a plain Object.
#pragma once

#include <cstdint>

#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class ByteArrayClass final : public ClassClosure {
public:
    explicit ByteArrayClass(VTable* cvtable);
    static ClassClosure* createClassObject(VTable* cvtable);

    uint32_t getDefaultObjectEncoding() const { return m_defaultObjectEncoding; }
    void setDefaultObjectEncoding(uint32_t version) { m_defaultObjectEncoding = version; }

private:
    uint32_t m_defaultObjectEncoding = DataIOBase::kDefaultObjectEncoding;
};

} // namespace tvmplus
