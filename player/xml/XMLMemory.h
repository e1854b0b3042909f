// player/xml/XMLMemory.h
//
// Memory of the tokenizers' token copies. It comes from the player's
// allocator, asked to fail rather than abort, so that a copy that cannot be
// had ends the call with kXMLOutOfMemory instead of the out-of-memory abort.
// Every request counts with VHgc::AllocationFaults, so a test can make any
// one of them fail.
#pragma once

#include <cstddef>

// Null when the memory cannot be had.
void* xmlAllocate(size_t bytes);
void xmlFree(void* memory);
