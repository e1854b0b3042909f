// platform/linux/app/ProgramBlocks.h
//
// programBlocks: the content libraries compiled into the program, the table
// in which the stubs that movies carry are looked up
// (installCompiledBlockTable). Each program defines it once: the main
// program in ProgramBlocks.cpp, a test program with its test script.
#pragma once

#include "runtime/vm/exec/CompiledBlockDescriptor.h"

const tvmplus::CompiledBlockTable* programBlocks();
