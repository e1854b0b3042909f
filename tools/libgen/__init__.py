"""Library generator: turns declaration files into a TQB block, its stub and
the C++ tables and declarations the VM and the library's bodies build on."""
