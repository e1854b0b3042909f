// render/software/drawing/ShaderObjects.h
//
// The native halves of the shader classes: a Shader holds the ShaderData
// made from its byte code and its precision, ShaderInput and
// ShaderParameter their stored members, and a ShaderJob its shader,
// target and size, and once started the work its pool's workers do
// (ShaderJobManager.h). Byte code is not analysed: a program comes only
// from an installed compile step (ShaderPrograms.h).
//
// Invariant: every reference to another script object is counted and
// released when its holder dies.
#pragma once

#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/vm/core/ScriptObject.h"

#include <cstdint>
#include <memory>

namespace tvmplus {

class ArrayObject;
class ByteArrayObject;
struct ShaderJobWork;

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
    String* getPrecisionHint();
    // Only the interned "full" and "fast" are accepted: the value is
    // compared by identity.
    void setPrecisionHint(String* value);

private:
    ShaderDataObject* m_data = nullptr;
    uint8_t m_precision = 0;
};

class ShaderInputObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~ShaderInputObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    Atom getInput() { return m_input; }
    // A BitmapData, a ByteArray or a Vector.<Number>; anything else, null
    // included, raises #2004.
    void setInput(Atom value);
    int32_t getWidth() { return m_width; }
    void setWidth(int32_t value) { m_width = value; }
    int32_t getHeight() { return m_height; }
    void setHeight(int32_t value) { m_height = value; }
    int32_t getChannels() { return m_channels; }
    int32_t getIndex() { return m_index; }

private:
    Atom m_input = kNullObjectAtom;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_channels = 0;
    int32_t m_index = 0;
};

class ShaderParameterObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~ShaderParameterObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    ArrayObject* getValue() { return m_value; }
    void setValue(ArrayObject* value);
    String* getType() { return m_type; }
    int32_t getIndex() { return m_index; }

private:
    String* m_type = nullptr;
    ArrayObject* m_value = nullptr;
    int32_t m_index = 0;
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

    // Checks the job, compiles its shader and queues it with the player's
    // pool; with waitForCompletion the output is in the target on return,
    // without an event.
    void start(bool waitForCompletion);
    // Workers stop at their next row; the job completes without writing
    // its target or dispatching an event.
    void cancel();
    // Rows done / rows: NaN before start, 1 once completed.
    double getProgress();

    // Main thread, once every worker has done its band: the output into
    // the target, then (with dispatch) "complete".
    void complete(ShaderJobWork& work, bool dispatch);
    // The work record as the pool shares it with its workers.
    std::shared_ptr<ShaderJobWork> sharedWork();

private:
    ShaderJobWork& work();

    ShaderObject* m_shader = nullptr;
    Atom m_target = kNullObjectAtom;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint8_t m_started = 0;
    // The target as start found it: completion writes this one.
    Atom m_boundTarget = kNullObjectAtom;
    // The work the pool's workers share; made on first need, so a cancel
    // before start reaches the workers too.
    std::shared_ptr<ShaderJobWork> m_work;
};

} // namespace tvmplus
