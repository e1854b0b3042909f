// runtime/builtins/bytes/ObjectStreamHandles.cpp: the natives of
// ObjectInput, ObjectOutput and DynamicPropertyOutput, each forwarding to
// the stream it is bound to.
#include "runtime/builtins/bytes/ObjectStreamHandles.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/bytes/Zmf3Reader.h"
#include "runtime/builtins/bytes/Zmf3Writer.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Makes the instance through the class object's constructNative with a native creator. The final
// cast is unchecked, so Handle must be the type that belongs to classNumber.
template <class Handle> Handle* newHandle(Toplevel* toplevel, uint32_t classNumber)
{
    // With no arguments, the receiver is the only entry of the argument array.
    Atom receiver = kNullObjectAtom;
    const Atom made = toplevel->builtinClass(classNumber)
                          ->constructNative(ClassClosure::createNativeInstance<Handle>, 0, &receiver);
    return static_cast<Handle*>(atomPointer<ScriptObject>(made));
}

// The stream settings the handles share: encoding 0 or 3, the two orders.
void setEncoding(DataIOBase& stream, Toplevel* toplevel, uint32_t version)
{
    // Tested before the stream is touched, so a refused version such as 1 leaves the old encoding
    // in force.
    if (version != 0 && version != 3)
        toplevel->throwArgumentErrorName(errors::kError2008, "objectEncoding");
    stream.setObjectEncoding(version);
}

String* endianOf(DataIOBase& stream, TvmCore* core)
{
    return core->internStringLatin1(stream.isLittleEndian() ? "littleEndian" : "bigEndian");
}

void setEndianOf(DataIOBase& stream, Toplevel* toplevel, String* type)
{
    if (!type)
        toplevel->throwNullParameterError("endian");
    // The match is on the exact text: "BigEndian" is refused, and the stream keeps the order it
    // had.
    if (type->equalsLatin1("bigEndian"))
        stream.setEndian(DataIOBase::kBigEndian);
    else if (type->equalsLatin1("littleEndian"))
        stream.setEndian(DataIOBase::kLittleEndian);
    else
        toplevel->throwArgumentErrorName(errors::kError2008, "type");
}

// Callers use the value straight after this call, so it must not come back for a null.
void requireNonNull(Toplevel* toplevel, const void* value, const char* name)
{
    if (!value)
        toplevel->throwNullParameterError(name);
}

} // namespace

// The new handle is not bound to a reader yet. Until a HandleBinding sets one, its natives raise
// the error of in().
ObjectInputObject* newObjectInput(Toplevel* toplevel)
{
    return newHandle<ObjectInputObject>(toplevel, builtinlib::classes::ObjectInput);
}

ObjectOutputObject* newObjectOutput(Toplevel* toplevel)
{
    return newHandle<ObjectOutputObject>(toplevel, builtinlib::classes::ObjectOutput);
}

DynamicPropertyOutputObject* newDynamicPropertyOutput(Toplevel* toplevel)
{
    return newHandle<DynamicPropertyOutputObject>(toplevel, builtinlib::classes::DynamicPropertyOutput);
}

void callPublicMethod(Toplevel* toplevel, ScriptObject* object, const char* name, Atom argument)
{
    String* key = toplevel->core()->internStringLatin1(name);
    const Atom method = toplevel->getPublicProperty(object->toAtom(), key);
    // The object test comes first because atomPointer may be applied only to an object atom. The
    // asCallable test then turns away objects that are not functions.
    if (!atomIsObject(method) || !atomPointer<ScriptObject>(method)->asCallable())
        toplevel->throwTypeError1(1006, key);
    // Slot 0 is the receiver and is not counted, hence two entries but an argument count of 1.
    Atom argv[2] = { object->toAtom(), argument };
    atomPointer<ScriptObject>(method)->call(1, argv);
}

// --- ObjectInput ------------------------------------------------------------------------

Zmf3Reader& ObjectInputObject::in()
{
    // Tested on every access, because script can keep the handle and use it again after the
    // binding has ended.
    if (!m_in)
        toplevel()->throwNullParameterError("[INTERNAL ERROR m_in]");
    return *m_in;
}

void ObjectInputObject::readBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length)
{
    // The reader is fetched before the argument is checked, so a cut-off handle given a null
    // reports the lost stream and not "bytes". The other natives with object arguments keep the
    // same order.
    Zmf3Reader& reader = in();
    requireNonNull(toplevel(), bytes, "bytes");
    reader.readBytes(bytes->store(), offset, length);
}

bool ObjectInputObject::readBoolean()
{
    return in().readBoolean();
}

int32_t ObjectInputObject::readByte()
{
    // The reader has only the unsigned form, and the cast gives the sign: the byte 0xFF is read as
    // 255 and returned as -1.
    return int8_t(in().readUnsignedByte());
}

uint32_t ObjectInputObject::readUnsignedByte()
{
    return in().readUnsignedByte();
}

int32_t ObjectInputObject::readShort()
{
    // The same sign step for 16 bits: 0xFFFE is read as 65534 and returned as -2.
    return int16_t(in().readUnsignedShort());
}

uint32_t ObjectInputObject::readUnsignedShort()
{
    return in().readUnsignedShort();
}

int32_t ObjectInputObject::readInt()
{
    return int32_t(in().readUnsignedInt());
}

uint32_t ObjectInputObject::readUnsignedInt()
{
    return in().readUnsignedInt();
}

double ObjectInputObject::readFloat()
{
    return in().readFloat();
}

double ObjectInputObject::readDouble()
{
    return in().readDouble();
}

String* ObjectInputObject::readMultiByte(uint32_t length, String* charSet)
{
    // The reader comes first here too, then the check of charSet, so nothing is consumed when
    // charSet is null.
    Zmf3Reader& reader = in();
    requireNonNull(toplevel(), charSet, "charSet");
    return reader.readMultiByte(length, charSet);
}

String* ObjectInputObject::readUTF()
{
    return in().readUTF();
}

String* ObjectInputObject::readUTFBytes(uint32_t length)
{
    return in().readUTFBytes(length);
}

uint32_t ObjectInputObject::getBytesAvailable()
{
    return in().available();
}

Atom ObjectInputObject::readObject()
{
    // Calls readAtom on the bound reader itself, so the nested value is read as part of the value
    // in progress and not as a new top-level one.
    return in().readAtom();
}

uint32_t ObjectInputObject::getObjectEncoding()
{
    return in().objectEncoding();
}

void ObjectInputObject::setObjectEncoding(uint32_t version)
{
    // in() is evaluated before setEncoding runs, so a cut-off handle fails on the stream even when
    // version is invalid as well.
    setEncoding(in(), toplevel(), version);
}

String* ObjectInputObject::getEndian()
{
    return endianOf(in(), core());
}

void ObjectInputObject::setEndian(String* type)
{
    // As with the encoding, a lost stream is reported before a null or unknown type.
    setEndianOf(in(), toplevel(), type);
}

// --- ObjectOutput -----------------------------------------------------------------------

Zmf3Writer& ObjectOutputObject::out()
{
    if (!m_out)
        toplevel()->throwNullParameterError("[INTERNAL ERROR m_out]");
    return *m_out;
}

void ObjectOutputObject::writeBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length)
{
    // As in ObjectInput, the stream is checked before the argument, and both before anything is
    // written.
    Zmf3Writer& writer = out();
    requireNonNull(toplevel(), bytes, "bytes");
    writer.writeBytes(bytes->store(), offset, length);
}

void ObjectOutputObject::writeBoolean(bool value)
{
    out().writeBoolean(value);
}

void ObjectOutputObject::writeByte(int32_t value)
{
    out().writeByte(value);
}

void ObjectOutputObject::writeShort(int32_t value)
{
    out().writeShort(value);
}

void ObjectOutputObject::writeInt(int32_t value)
{
    out().writeInt(value);
}

void ObjectOutputObject::writeUnsignedInt(uint32_t value)
{
    // The cast keeps the bits, so one 32-bit writer serves both signs: 4294967295 becomes -1,
    // which is the same FF FF FF FF.
    out().writeInt(int32_t(value));
}

void ObjectOutputObject::writeFloat(double value)
{
    out().writeFloat(value);
}

void ObjectOutputObject::writeDouble(double value)
{
    out().writeDouble(value);
}

void ObjectOutputObject::writeMultiByte(String* value, String* charSet)
{
    Zmf3Writer& writer = out();
    // When both arguments are null, the error names "value", the first one checked.
    requireNonNull(toplevel(), value, "value");
    requireNonNull(toplevel(), charSet, "charSet");
    writer.writeMultiByte(value, charSet);
}

void ObjectOutputObject::writeUTF(String* value)
{
    Zmf3Writer& writer = out();
    // Checked here because DataOutput::writeUTF has no null test of its own. The same holds for
    // writeUTFBytes below.
    requireNonNull(toplevel(), value, "value");
    writer.writeUTF(value);
}

void ObjectOutputObject::writeUTFBytes(String* value)
{
    Zmf3Writer& writer = out();
    requireNonNull(toplevel(), value, "value");
    writer.writeUTFBytes(value);
}

void ObjectOutputObject::writeObject(Atom object)
{
    // Uses the bound writer, so an object already entered in its table can be written as a
    // reference. Going through writeEncoding3Value would start a new Zmf3Writer with no memory of
    // earlier objects.
    out().writeAtom(object);
}

uint32_t ObjectOutputObject::getObjectEncoding()
{
    return out().objectEncoding();
}

void ObjectOutputObject::setObjectEncoding(uint32_t version)
{
    // out() is evaluated first, so an unbound handle raises its error before version is looked at.
    setEncoding(out(), toplevel(), version);
}

String* ObjectOutputObject::getEndian()
{
    return endianOf(out(), core());
}

void ObjectOutputObject::setEndian(String* type)
{
    setEndianOf(out(), toplevel(), type);
}

// --- DynamicPropertyOutput --------------------------------------------------------------

void DynamicPropertyOutputObject::writeDynamicProperty(String* name, Atom value)
{
    // Unlike out(), a missing sink is no error. The null check of name is the sink's, so after the
    // cut-off even a null name passes silently.
    if (m_out)
        m_out->writeDynamicProperty(name, value);
}

} // namespace tvmplus
