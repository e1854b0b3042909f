// render/software/drawing/ShaderJobObject.cpp: a ShaderJob's start checks,
// cancel and progress, and the copy of a finished job's output into its
// BitmapData, ByteArray or Vector.<Number> target.
#include "render/software/drawing/ShaderObjects.h"

#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/events/natives/EventClassNumbers.h"
#include "render/software/drawing/ShaderBitmapTargets.h"
#include "render/software/drawing/ShaderErrors.h"
#include "render/software/drawing/ShaderJobManager.h"
#include "render/software/drawing/ShaderPrograms.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/TvmCore.h"

#include <cstring>
#include <limits>

namespace tvmplus {

namespace {

// Carries a shader job from its start checks to the delivery of its pixels or numbers. start tests
// shader, target and size in turn, raises an error at the first that fails, and only then fills
// the shared work record and queues the job. The pool later calls complete, which sorts the target
// by kind again and copies the rows in that kind's form. cancel and getProgress reach a running
// job only through atomics in the same record.
constexpr int32_t kMaxJobSize = 8191;

ScriptObject* objectOf(Atom a)
{
    return atomIsObject(a) ? atomPointer<ScriptObject>(a) : nullptr;
}

enum class TargetKind { None, Bitmap, Bytes, Numbers };

// Null and unknown objects both give None, which start refuses. complete uses the same test to
// choose how it writes.
TargetKind kindOf(ScriptObject* target)
{
    if (!target)
        return TargetKind::None;
    if (isInstanceOfPlatformClass(target, shadererrors::kBitmapDataClass))
        return TargetKind::Bitmap;
    if (dynamic_cast<ByteArrayObject*>(target))
        return TargetKind::Bytes;
    if (dynamic_cast<DoubleVectorObject*>(target))
        return TargetKind::Numbers;
    return TargetKind::None;
}

float floatAt(const uint8_t* p)
{
    // Copied byte by byte, as reading the buffer through a float pointer would break the aliasing
    // rules.
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

ShaderJobObject::~ShaderJobObject()
{
    releaseFieldOfDying(this, &m_shader);
    releaseAtomOfDying(this, &m_target);
    releaseAtomOfDying(this, &m_boundTarget);
}

ShaderJobWork& ShaderJobObject::work()
{
    if (!m_work)
        m_work = std::make_shared<ShaderJobWork>();
    return *m_work;
}

// Makes the record if need be and shares its ownership, so a worker still in a band can outlast
// the job object.
std::shared_ptr<ShaderJobWork> ShaderJobObject::sharedWork()
{
    work();
    return m_work;
}

void ShaderJobObject::start(bool waitForCompletion)
{
    PlayerToplevel* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    // 1. A job starts once.
    if (m_started)
        toplevel->throwArgumentError(shadererrors::kJobStarted);
    // 2. A shader with byte code is needed.
    toplevel->checkNull(m_shader, "shader");
    ShaderDataObject* data = m_shader->getData();
    if (!data)
        toplevel->throwArgumentError(shadererrors::kNoByteCode);
    // 3. The target must be of a kind the job can write.
    toplevel->checkNull(m_target, "target");
    ScriptObject* target = objectOf(m_target);
    const TargetKind kind = kindOf(target);
    if (kind == TargetKind::None)
        toplevel->throwArgumentError(shadererrors::kInvalidParameter);
    ShaderJobWork& job = work();
    // 4. The output's size and row length, and the program.
    int32_t width = m_width, height = m_height;
    int64_t rowBytes = 0;
    std::shared_ptr<const ShaderCode> program;
    // 5. A bitmap target gives its own size; other targets take the job's.
    if (kind == TargetKind::Bitmap) {
        const ShaderBitmapTargets& bitmaps = shaderBitmapTargets();
        int32_t stride = 0;
        // Fails when no prepare step is installed, when it refuses the bitmap, or when it reports
        // a zero stride. A negative stride passes here but is caught by the size check below.
        if (!bitmaps.prepare || !bitmaps.prepare(target, &width, &height, &stride) || stride == 0)
            toplevel->throwArgumentError(shadererrors::kInvalidParameter);
        rowBytes = stride;
        program = createShaderProgram(data, kShaderUseJob, m_shader->precision());
    } else {
        if (width <= 0 || height <= 0)
            toplevel->throwArgumentError(shadererrors::kInvalidParameter);
        program = createShaderProgram(data, kShaderUseJob, m_shader->precision());
        // Rows are padded to a multiple of 16 bytes: 3 channels at width 5 need 60 bytes and take
        // 64. A program without a header has 0 channels and so a row length of 0, which the size
        // check refuses.
        if (program)
            rowBytes = (int64_t(program->channels()) * width * 4 + 15) / 16 * 16;
    }
    if (!program)
        toplevel->throwArgumentError(shadererrors::kInvalidParameter);
    // 6. Check the size and allocate the output.
    if (width <= 0 || height <= 0 || width > kMaxJobSize || height > kMaxJobSize || rowBytes <= 0
        || rowBytes > 0xFFFFFF)
        toplevel->throwError(shadererrors::kOutOfMemory);
    // Computed in 64 bits, because the largest height and row length allowed above multiply to far
    // more than 32 bits hold; allocateShaderOutput then answers null.
    ShaderOutput output = allocateShaderOutput(uint64_t(height) * uint64_t(rowBytes) + 64);
    if (!output)
        toplevel->throwError(shadererrors::kOutOfMemory);
    // Everything that can be refused has been by now, so a failed start leaves the record as it
    // was. The cancelled flag is not cleared: a cancel made before start still holds.
    job.program = std::move(program);
    job.width = width;
    job.height = height;
    job.rowBytes = int32_t(rowBytes);
    job.bytes = kind == TargetKind::Bitmap;
    job.channels = job.bytes ? 4 : job.program->channels();
    job.output = std::move(output);
    // Bound separately so that a script setting another target while the job runs does not
    // redirect the output.
    TvmCore::atomWriteBarrier(gc(), this, &m_boundTarget, m_target);
    // 7. Queue the job.
    ShaderJobManager* pool = ShaderJobManager::of(playerCore()->player());
    // The record must be complete before this call, as workers may begin reading it at once.
    pool->enqueue(this);
    // Reached only when the job is queued; after an error above, the script can correct the job
    // and start it again.
    m_started = 1;
    // 8. Wait for it when asked.
    if (waitForCompletion)
        pool->waitAll();
}

void ShaderJobObject::cancel()
{
    // Only raises the flag. The job keeps its place in the queue and is still completed by the
    // pool, which then delivers nothing.
    work().cancelled.store(1);
}

double ShaderJobObject::getProgress()
{
    // A cancel before start makes a record whose height is 0, so that case also reads as not
    // started.
    if (!m_work || m_work->height == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return double(m_work->rowsDone.load()) / double(m_work->height);
}

void ShaderJobObject::complete(ShaderJobWork& job, bool dispatch)
{
    // Taken out of the record first, so the buffer is freed on every way out even while others
    // still share the record.
    ShaderOutput output = std::move(job.output);
    // 2. A cancelled job, or one without output, delivers nothing.
    if (job.cancelled.load() || !output)
        return;
    ScriptObject* target = objectOf(m_boundTarget);
    String* complete = core()->internStringLatin1("complete");
    // Floats in one row without its padding: 3 channels at width 5 make 15.
    const int64_t values = int64_t(job.channels) * job.width;
    switch (kindOf(target)) {
    case TargetKind::Bitmap: {
        // 3. A bitmap that has lost its pixels gets nothing and no event.
        const ShaderBitmapTargets& bitmaps = shaderBitmapTargets();
        const bool stored = bitmaps.store && bitmaps.store(target, output.get(), job.rowBytes, job.height);
        // Freed before the event, so listeners do not run with the whole buffer still held.
        output.reset();
        if (stored && dispatch)
            dispatchShaderEvent(complete, false, false, target, nullptr, nullptr);
        break;
    }
    case TargetKind::Bytes: {
        // 4. writeFloat follows the array's byte order.
        auto* bytes = static_cast<ByteArrayObject*>(target);
        const bool little = bytes->getEndian() == core()->internStringLatin1("littleEndian");
        // Sized without row padding: 2 rows of 15 floats make 120 bytes, though the buffer uses
        // 128.
        bytes->setLength(uint32_t(int64_t(job.height) * values * 4));
        bytes->setPosition(0);
        for (int32_t y = 0; y < job.height; ++y) {
            // Steps by the padded row length, while the inner loop reads only the real values.
            const uint8_t* row = output.get() + int64_t(y) * job.rowBytes;
            for (int64_t i = 0; i < values; ++i)
                bytes->writeFloat(double(floatAt(row + 4 * i)));
        }
        // Raw little-endian rows leave the position where it was set.
        if (little)
            bytes->setPosition(0);
        output.reset();
        if (dispatch)
            dispatchShaderEvent(complete, false, false, nullptr, target, nullptr);
        break;
    }
    case TargetKind::Numbers: {
        // 5. A number vector gets every value, row by row.
        auto* numbers = static_cast<DoubleVectorObject*>(target);
        // index below runs on across rows, so with 15 values a row the second row starts at
        // element 15.
        numbers->setLength(uint32_t(int64_t(job.height) * values));
        uint32_t index = 0;
        for (int32_t y = 0; y < job.height; ++y) {
            const uint8_t* row = output.get() + int64_t(y) * job.rowBytes;
            for (int64_t i = 0; i < values; ++i)
                numbers->setUintProperty(index++, core()->doubleToAtom(double(floatAt(row + 4 * i))));
        }
        output.reset();
        if (dispatch)
            dispatchShaderEvent(complete, false, false, nullptr, nullptr, target);
        break;
    }
    case TargetKind::None:
        break;
    }
}

} // namespace tvmplus
