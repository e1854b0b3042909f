// text/classic/base/HostCodePage.h
//
// The host's system code page, as the device's system text encoding numbers
// it (0 the Roman single-byte page; 1, 2, 3 and 25 the Japanese, Traditional
// Chinese, Korean and Simplified Chinese double-byte pages). The host layer
// sets it at start-up from its configuration; until then it is 0, so text of
// old movies is single-byte.
#pragma once

#include <cstdint>

int hostCodePage();
void setHostCodePage(int codePage);

bool isDoubleByteCodePage(int codePage);
// Whether byte leads a two-byte character of codePage; never for a
// single-byte page.
bool isLeadByteForCodePage(uint8_t byte, int codePage);

// The host's page: whether it is a double-byte page, and whether byte leads
// a two-byte character of it (never on a single-byte page).
bool isDoubleByteCodePage();
bool isDoubleByteLeadByte(uint8_t byte);
