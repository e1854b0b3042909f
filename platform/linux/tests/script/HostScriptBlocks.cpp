// platform/linux/tests/script/HostScriptBlocks.cpp: the compiled blocks of
// the programs the host's tests run: the test script's library, named by the
// stub its movies carry.
#include "platform/linux/app/ProgramBlocks.h"

#include "gen/hostscript/HostscriptBlock.h"

const tvmplus::CompiledBlockTable* programBlocks()
{
    static tvmplus::CompiledBlockDescriptor* const blocks[] = { &tvmplus::hostscriptlib::descriptor };
    static const tvmplus::CompiledBlockTable table = { 1, blocks };
    return &table;
}
