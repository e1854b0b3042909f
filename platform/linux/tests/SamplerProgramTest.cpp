// The sampler and trace script API end to end: the main program plays the
// sampler movie (HostSampler, tests/profilescript/HostSampler.decl), whose
// code measures sizes (an XML tree and a bitmap counted whole), counts its
// own calls, samples a burst of two hundred allocations and reads them back
// (each new object alive), empties the buffer, and sets the player's trace
// levels and listener, and loads a missing file with no one listening. Its
// trace matches the kept copy; the sampler never calls the callback it is
// given.
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace linuxhost::samplerprogram {
namespace {

std::string traceLines(const std::string& output)
{
    std::istringstream in(output);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("HostSampler", 0) == 0)
            out += line + "\n";
    return out;
}

TEST(SamplerProgramTest, AMovieProfilesItselfAndSetsTheTraceLevels)
{
    const ProgramRun run
        = runProgramAt(VH_PARLOUR, "--frames 10 --png-every 0 " + std::string(VH_SAMPLER_MOVIE));
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream kept(VH_SAMPLER_TRACE);
    std::stringstream expected;
    expected << kept.rdbuf();
    EXPECT_EQ(traceLines(run.output), expected.str()) << run.output;
    EXPECT_EQ(run.output.find("the sampler called back"), std::string::npos);
    // The stream nobody listens to: its failure is reported without its
    // URL. (Its creation stack is empty: the movie's compiled code keeps no
    // call-stack entries.)
    EXPECT_NE(run.output.find("Error #2044: Unhandled IOErrorEvent:. text=Error #2032: Stream Error.\n"),
        std::string::npos)
        << run.output;
}

} // namespace
} // namespace linuxhost::samplerprogram
