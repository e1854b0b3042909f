// tools/kgal/cli/KGALAsmMain.cpp: kgalasm SOURCE OUT assembles one program.
#include "tools/kgal/KGALAssembler.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

// Reads the source file whole, assembles it in memory and writes the bytes, returning 2 for wrong
// usage and 1 for any failure it reports.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kgalasm SOURCE OUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "kgalasm: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> program;
    std::string error;
    if (!kgal::assembleKGAL(text.str(), program, error)) {
        std::fprintf(stderr, "kgalasm: %s:%s\n", argv[1], error.c_str());
        return 1;
    }
    // Opened only once assembly has succeeded, so a source with errors leaves an existing output
    // file as it was.
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(program.data()), std::streamsize(program.size()));
    if (!out) {
        std::fprintf(stderr, "kgalasm: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
