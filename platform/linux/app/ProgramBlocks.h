// platform/linux/app/ProgramBlocks.h
//
// programBlocks: the content libraries compiled into the program, the table
// in which the stubs that movies carry are looked up
// (installCompiledBlockTable). The build writes its one definition from the
// list of content libraries linked into the program (vh_content_library;
// target vh_programblocks), which the main program and the host's tests link.
#pragma once

#include "runtime/vm/exec/CompiledBlockDescriptor.h"

const tvmplus::CompiledBlockTable* programBlocks();
