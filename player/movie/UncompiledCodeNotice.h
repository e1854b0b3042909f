// player/movie/UncompiledCodeNotice.h
//
// showUncompiledCodeNotice: the shell's notice for script code that has no
// compiled body (a movie's bytecode block that is not one of the program's
// own). Headless, the notice is a line on the error stream, written the
// first time only; later calls do nothing.
#pragma once

void showUncompiledCodeNotice();
