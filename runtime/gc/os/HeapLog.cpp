// runtime/gc/os/HeapLog.cpp
#include "runtime/gc/os/HeapLog.h"

#include <cstdarg>
#include <cstdio>

namespace VHgc {

void heapLog(const char* format, ...)
{
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    // A message that overflows the buffer still ends in a null.
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    writeLogText(buffer);
}

void writeLogText(const char* text)
{
    // Passed as an argument, not as the format, so a percent sign in the text prints unchanged.
    std::printf("%s", text);
}

void* captureAllocationTrace()
{
    return nullptr;
}

void printAllocationTrace(void*)
{
}

} // namespace VHgc
