// runtime/gc/os/HeapLog.h
//
// The memory manager's diagnostic output. Messages carry their own "\n".
#pragma once

namespace VHgc {

// printf-style; the text is cut to 1023 characters, never split.
void heapLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes finished text to standard output.
void writeLogText(const char* text);

// Allocation traces are not kept: capture gives null, print prints nothing.
void* captureAllocationTrace();
void printAllocationTrace(void* trace);

} // namespace VHgc
