// media/stagevideo/MovieFilePath.cpp
#include "media/stagevideo/MovieFilePath.h"

#include "media/stagevideo/MovieUrlText.h"
#include "platform/api/files/FileObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExceptionFrame.h"

namespace movieurl {

// Turns an application URL into a readable file's path by giving it to a File object, which must
// then have a path and pass the read check. A script error in any step is caught in a native
// exception frame and yields an empty path; uncatchable ones are rethrown to the caller.
std::string checkedFilePath(tvmplus::Toplevel* toplevel, const std::string& url)
{
    using namespace tvmplus;
    std::string path;
    TvmCore* core = toplevel->core();
    ExceptionFrame handler;
    handler.beginTry(core, ExceptionFrame::kNativeHandler);
    try {
        FileObject* file = FileObject::make(toplevel, std::nullopt);
        file->setUrl(core->newStringUTF8OrEmpty(withoutLeadingSpace(url).c_str()));
        file->checkHasPath();
        file->checkReadAccess();
        if (file->path())
            path = *file->path();
        handler.endTry();
    } catch (const ScriptException& e) {
        handler.beginCatch();
        if (e.isUncatchable())
            throw;
        path.clear();
    }
    return path;
}

} // namespace movieurl
