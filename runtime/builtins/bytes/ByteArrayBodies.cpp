// runtime/builtins/bytes/ByteArrayBodies.cpp: ByteArray's constructor, its
// compiled methods and the function its class initialiser installs on its
// prototype.
#include "gen/builtin/ByteArray.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// new ByteArray(): the class's object encoding, then the host's hook (which
// may bind the bytes of an embedded asset, copy-on-write).
void ByteArray_construct(ByteArrayObject* self, MethodEnv* env)
{
    Toplevel* toplevel = toplevelOf(env);
    self->stream().setObjectEncoding(builtinlib::ByteArray_class(toplevel)->getDefaultObjectEncoding());
    toplevel->byteArrayHook(self);
}

void ByteArray_compress(ByteArrayObject* self, String* p_algorithm, MethodEnv*)
{
    self->_compress(p_algorithm);
}

void ByteArray_uncompress(ByteArrayObject* self, String* p_algorithm, MethodEnv*)
{
    self->_uncompress(p_algorithm);
}

void ByteArray_deflate(ByteArrayObject* self, MethodEnv*)
{
    self->_compress(self->core()->internStringLatin1("deflate"));
}

void ByteArray_inflate(ByteArrayObject* self, MethodEnv*)
{
    self->_uncompress(self->core()->internStringLatin1("deflate"));
}

String* ByteArray_toString(ByteArrayObject* self, MethodEnv*)
{
    return self->_toString();
}

// ByteArray.prototype.toJSON: JSON text shows a byte array as the String
// "ByteArray", never its bytes.
Atom ByteArray_cinit_toJSON(Atom, String*, MethodEnv* env)
{
    return toplevelOf(env)->core()->newStringLatin1("ByteArray")->toAtom();
}

} // namespace tvmplus
