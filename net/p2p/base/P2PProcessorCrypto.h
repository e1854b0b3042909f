// net/p2p/base/P2PProcessorCrypto.h
//
// The processor's AES and SHA-256 instructions, where it has them: the
// cipher's rounds and the digest's compression run on them, and on the
// portable code otherwise; both give the same bytes. Tests turn them off to
// check the portable code on machines that have them.
#pragma once

namespace p2p {

bool p2pProcessorHasAes();
bool p2pProcessorHasSha();
// On by default; off makes both of the above false.
void p2pAllowProcessorCrypto(bool allowed);

} // namespace p2p
