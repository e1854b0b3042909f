// platform/ios/app/ApplicationMain.h
//
// applicationMain: the process's start-up in place of the system's
// application main. It makes, in code, the application object with the
// process arguments and its delegate, launches (the delegate makes the
// player through the runtime and schedules the VM's entry for the next
// turn), then runs the runtime's event loop, which turns the main run
// loop. It answers the launch's status when the launch failed, the loop's
// when the loop failed, else the exit code content set (0 when none).
#pragma once

class CTAppRuntime;

int applicationMain(int argc, char** argv, CTAppRuntime& runtime);
