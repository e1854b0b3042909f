// render/bitmap/core/tests/SanitizerOptions.cpp: sanitizer settings for the
// bitmap core tests.

// Setup allocates with "may fail": the sanitizer's allocator must answer
// null for a refused request, as the C library's does, and refuses above
// 1 GiB so that a test sees a refusal without exhausting the machine.
extern "C" const char* __asan_default_options()
{
    // The leak checker guesses no dynamic TLS bounds (cmake/VhTargets.cmake).
    return "allocator_may_return_null=1:max_allocation_size_mb=1024:intercept_tls_get_addr=0";
}
