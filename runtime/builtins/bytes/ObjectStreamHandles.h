// runtime/builtins/bytes/ObjectStreamHandles.h
//
// The script handles on a live object stream: ObjectInput (readExternal),
// ObjectOutput (writeExternal) and DynamicPropertyOutput (a dynamic
// property writer). Each holds a pointer to the reader or writer that made
// it, set just before the call and cleared when the call returns or
// throws, so a handle that script code keeps is cut off from the stream:
// ObjectInput and ObjectOutput then raise TypeError 2007 naming
// "[INTERNAL ERROR m_in]" / "[INTERNAL ERROR m_out]", and
// DynamicPropertyOutput does nothing.
//
// The pointers are not collected references: a reader or writer lives on
// the native stack for exactly the call that binds it (HandleBinding).
#pragma once

#include <cstdint>

#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class ByteArrayObject;
class String;
class Toplevel;
class Zmf3Reader;
class Zmf3Writer;

class ObjectInputObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    void bind(Zmf3Reader* in) { m_in = in; }

    // --- Natives (declaration order) ------------------------------------------------
    void readBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length);
    bool readBoolean();
    int32_t readByte();
    uint32_t readUnsignedByte();
    int32_t readShort();
    uint32_t readUnsignedShort();
    int32_t readInt();
    uint32_t readUnsignedInt();
    double readFloat();
    double readDouble();
    String* readMultiByte(uint32_t length, String* charSet);
    String* readUTF();
    String* readUTFBytes(uint32_t length);
    uint32_t getBytesAvailable();
    Atom readObject();
    uint32_t getObjectEncoding();
    void setObjectEncoding(uint32_t version);
    String* getEndian();
    void setEndian(String* type);

private:
    Zmf3Reader& in();

    Zmf3Reader* m_in = nullptr;
};

class ObjectOutputObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    void bind(Zmf3Writer* out) { m_out = out; }

    // --- Natives (declaration order) ------------------------------------------------
    void writeBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length);
    void writeBoolean(bool value);
    void writeByte(int32_t value);
    void writeShort(int32_t value);
    void writeInt(int32_t value);
    void writeUnsignedInt(uint32_t value);
    void writeFloat(double value);
    void writeDouble(double value);
    void writeMultiByte(String* value, String* charSet);
    void writeUTF(String* value);
    void writeUTFBytes(String* value);
    void writeObject(Atom object);
    uint32_t getObjectEncoding();
    void setObjectEncoding(uint32_t version);
    String* getEndian();
    void setEndian(String* type);

private:
    Zmf3Writer& out();

    Zmf3Writer* m_out = nullptr;
};

// What a DynamicPropertyOutput writes to: the writer of either encoding.
class DynamicPropertySink {
public:
    // TypeError 2007 naming name when it is null; else the name and value
    // as one member of the object being written.
    virtual void writeDynamicProperty(String* name, Atom value) = 0;

protected:
    ~DynamicPropertySink() = default;
};

class DynamicPropertyOutputObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    void bind(DynamicPropertySink* out) { m_out = out; }

    void writeDynamicProperty(String* name, Atom value);

private:
    DynamicPropertySink* m_out = nullptr;
};

// New handles, made as the serialisers make them (script new refuses).
ObjectInputObject* newObjectInput(Toplevel* toplevel);
ObjectOutputObject* newObjectOutput(Toplevel* toplevel);
DynamicPropertyOutputObject* newDynamicPropertyOutput(Toplevel* toplevel);

// object.name(argument), the method found through the public namespace
// of the object's class (TypeError 1006 when it is no function).
void callPublicMethod(Toplevel* toplevel, ScriptObject* object, const char* name, Atom argument);

// Binds a handle for one call and cuts it off however the call ends.
template <class Handle, class Stream> class HandleBinding {
public:
    HandleBinding(Handle* handle, Stream* stream)
        : m_handle(handle)
    {
        m_handle->bind(stream);
    }
    ~HandleBinding() { m_handle->bind(nullptr); }
    HandleBinding(const HandleBinding&) = delete;
    HandleBinding& operator=(const HandleBinding&) = delete;

private:
    Handle* m_handle;
};

} // namespace tvmplus
