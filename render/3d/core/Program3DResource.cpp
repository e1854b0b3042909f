// render/3d/core/Program3DResource.cpp
#include "render/3d/core/Program3DResource.h"

#include "render/3d/core/Context3DCore.h"
#include "render/3d/kgal/KGALValidator.h"

// Checks a vertex and fragment program pair and keeps the validity flag and usage records that go
// with it. uploadChecked drives the sequence: it calls the virtual upload, which runs
// validateAndAnalyze, then either raises the recorded error or binds the program again. One
// validation result passes through all the steps and carries the failure out.
bool Program3DResource::upload(const uint8_t* vertexCode, size_t vertexLength, const uint8_t* fragmentCode,
    size_t fragmentLength, tvmplus::Toplevel* /*toplevel*/, kgal::KGALValidationResult& result)
{
    const int32_t level = context() ? context()->programShaderLevel() : 1;
    // The fragment program goes first here, the reverse of upload's own parameter order; both
    // pairs have the same types, so the compiler would not notice a swap.
    const bool ok = validateAndAnalyze(fragmentCode, fragmentLength, vertexCode, vertexLength, level, result);
    setValid(ok);
    return ok;
}

void Program3DResource::raiseUploadError(const kgal::KGALValidationResult& result)
{
    kgal::raisePendingError(result);
}

bool Program3DResource::uploadChecked(const uint8_t* vertexCode, size_t vertexLength,
    const uint8_t* fragmentCode, size_t fragmentLength, tvmplus::Toplevel* toplevel,
    kgal::KGALErrorContext* errorContext)
{
    // The checks record their failure; it is raised once, after the
    // program has been marked invalid.
    kgal::KGALValidationResult result(errorContext, true);
    if (!upload(vertexCode, vertexLength, fragmentCode, fragmentLength, toplevel, result)) {
        raiseUploadError(result);
        return false;
    }
    Context3DCore* core = context();
    if (core && core->state().program == this)
        core->setProgram(this);
    return true;
}

bool Program3DResource::validateAndAnalyze(const uint8_t* fragmentCode, size_t fragmentLength,
    const uint8_t* vertexCode, size_t vertexLength, int32_t shaderLevel, kgal::KGALValidationResult& result)
{
    if (!kgal::KGALValidator::validate(
            fragmentCode, fragmentLength, false, shaderLevel, result, result.context, "fragment"))
        return false;
    if (!kgal::KGALValidator::validate(
            vertexCode, vertexLength, false, shaderLevel, result, result.context, "vertex"))
        return false;
    // Cleared only once both programs have passed, so a validation failure keeps the previous
    // records, while a linkage failure leaves the new ones in place.
    fragmentUsage = {};
    vertexUsage = {};
    kgal::analyzeProgram(fragmentCode, fragmentLength, fragmentUsage);
    kgal::analyzeProgram(vertexCode, vertexLength, vertexUsage);
    return kgal::checkLinkage(fragmentUsage, vertexUsage, result, result.context);
}

void Program3DResource::releaseProgramAccounting()
{
    // The flag lets each accounted program be released once; repeated calls do nothing.
    if (!m_accounted)
        return;
    if (context())
        context()->releaseResource(kResourceProgram, 1);
    m_accounted = false;
}
