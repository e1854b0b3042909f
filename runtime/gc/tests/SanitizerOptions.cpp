// runtime/gc/tests/GCDeathTestStyle.cpp: sanitizer settings for the gc tests.

// The systemAlloc tests ask for more memory than exists; the sanitizer's
// allocator must answer null then, as the C library's does.
extern "C" const char* __asan_default_options()
{
    // The leak checker guesses no dynamic TLS bounds (cmake/VhTargets.cmake).
    return "allocator_may_return_null=1:intercept_tls_get_addr=0";
}
