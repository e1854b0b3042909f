// platform/ios/app/ApplicationMain.cpp
#include "platform/ios/app/ApplicationMain.h"

#include "platform/ios/MainRunLoop.h"
#include "platform/ios/app/CTAppController.h"
#include "platform/ios/app/CTAppRuntime.h"
#include "platform/ios/app/CTApplication.h"

// Keeps the application and its delegate on this frame, so both outlive the event loop. The player
// is detached from the application once the loop ends, and a loop failure outranks content's exit
// code.
int applicationMain(int argc, char** argv, CTAppRuntime& runtime)
{
    CTApplication application(argc, argv);
    CTAppController delegate(runtime);
    application.setDelegate(&delegate);
    if (const int status = delegate.didFinishLaunchingWithOptions(runtime.launchOptions()))
        return status;
    const int status = runtime.run();
    application.setPlatformPlayer(nullptr);
    return status ? status : delegate.exitCode();
}
