// platform/linux/app/ProgramBlocks.cpp: the main program carries no content
// library of its own yet, so a movie's stub names nothing here and its
// block is reported as an error of the movie.
#include "platform/linux/app/ProgramBlocks.h"

const tvmplus::CompiledBlockTable* programBlocks()
{
    static const tvmplus::CompiledBlockTable table = { 0, nullptr };
    return &table;
}
