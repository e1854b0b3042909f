// runtime/builtins/bytes/ByteArrayText.h
//
// The text a byte array's toString gives for its whole content (the
// position plays no part): after a byte-order mark FF FE, FE FF or EF BB BF
// (only when more than two bytes are there) the rest as UTF-16 little or
// big endian or as UTF-8; without one the toplevel may decode the bytes in
// its code page, and otherwise they are read as UTF-8.
#pragma once

#include <cstdint>

namespace tvmplus {

class String;
class Toplevel;

String* byteArrayText(Toplevel* toplevel, const uint8_t* bytes, uint32_t length);

} // namespace tvmplus
