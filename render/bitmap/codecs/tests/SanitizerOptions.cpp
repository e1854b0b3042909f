// render/bitmap/codecs/tests/SanitizerOptions.cpp: sanitizer settings for
// the codec tests.

// Cores allocate with "may fail": the sanitizer's allocator must answer
// null for a refused request, as the C library's does.
extern "C" const char* __asan_default_options()
{
    // The leak checker guesses no dynamic TLS bounds (cmake/VhTargets.cmake).
    return "allocator_may_return_null=1:max_allocation_size_mb=1024:intercept_tls_get_addr=0";
}
