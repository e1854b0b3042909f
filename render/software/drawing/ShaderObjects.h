// render/software/drawing/ShaderObjects.h
//
// The native halves of the shader classes, in their least form: a Shader
// holds the ShaderData made from its byte code, a ShaderJob its shader,
// target and size. Byte code is not analysed, so no program is ever
// compiled from it (ShaderPrograms.h); the members that would read or run
// a program (precision, inputs, parameters, a job's start, cancel and
// progress) are not written yet.
//
// Invariant: every reference to another script object is counted and
// released when its holder dies.
#pragma once

#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/vm/core/ScriptObject.h"

#include <cstdint>

namespace tvmplus {

class ByteArrayObject;

// Parameters and inputs would be its dynamic properties.
class ShaderDataObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    // The byte code is only checked for null; nothing reads it.
    void _setByteCode(ByteArrayObject* byteCode);
};

class ShaderObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~ShaderObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    ShaderDataObject* getData() { return m_data; }
    void setData(ShaderDataObject* value);
    // 0 "full", 1 "fast".
    uint8_t precision() const { return m_precision; }

private:
    ShaderDataObject* m_data = nullptr;
    uint8_t m_precision = 0;
};

class ShaderJobObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    ~ShaderJobObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    ShaderObject* getShader() { return m_shader; }
    void setShader(ShaderObject* value);
    Atom getTarget() { return m_target; }
    void setTarget(Atom value);
    int32_t getWidth() { return m_width; }
    void setWidth(int32_t value) { m_width = value; }
    int32_t getHeight() { return m_height; }
    void setHeight(int32_t value) { m_height = value; }

private:
    ShaderObject* m_shader = nullptr;
    Atom m_target = kNullObjectAtom;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

} // namespace tvmplus
