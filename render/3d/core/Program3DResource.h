// render/3d/core/Program3DResource.h
//
// Program3DResource: a shader program pair with the usage records of its
// accepted fragment and vertex programs (the samplers they declare, the
// colour and depth outputs written, the streams read), which the state
// record and the draw-state validation read. An upload validates both
// programs at the context's shader level, analyses them and runs the
// linkage check; a back end adds its device work behind upload().
#pragma once

#include "render/3d/core/Context3DResource.h"
#include "render/3d/kgal/KGALProgramUsage.h"
#include "render/3d/kgal/KGALValidationResult.h"

#include <cstddef>

namespace tvmplus {
class Toplevel;
}

class Program3DResource : public Context3DResource {
public:
    using Context3DResource::Context3DResource;

    uint32_t kind() const override { return kResourceProgram; }
    bool isValid() const override { return m_valid; }
    // The back end's upload; this one only checks the pair.
    virtual bool upload(const uint8_t* vertexCode, size_t vertexLength, const uint8_t* fragmentCode,
        size_t fragmentLength, tvmplus::Toplevel* toplevel, kgal::KGALValidationResult& result);
    // Raises the error the result holds (nothing without a context).
    virtual void raiseUploadError(const kgal::KGALValidationResult& result);

    // upload, and on success the state record takes the new sampler
    // declarations when this is the bound program; a failure is raised
    // through errorContext (or only reported without one).
    bool uploadChecked(const uint8_t* vertexCode, size_t vertexLength, const uint8_t* fragmentCode,
        size_t fragmentLength, tvmplus::Toplevel* toplevel, kgal::KGALErrorContext* errorContext = nullptr);
    // The fragment program, then the vertex program, validated; then both
    // analysed and linked. Stops at the first failure.
    bool validateAndAnalyze(const uint8_t* fragmentCode, size_t fragmentLength, const uint8_t* vertexCode,
        size_t vertexLength, int32_t shaderLevel, kgal::KGALValidationResult& result);
    void releaseProgramAccounting();
    void setAccounted(bool on) { m_accounted = on; }

    kgal::KGALProgramUsage fragmentUsage;
    kgal::KGALProgramUsage vertexUsage;

protected:
    void setValid(bool valid) { m_valid = valid; }

private:
    bool m_valid = false;
    bool m_accounted = false;
};
