// --version and --help of the real program: answered on standard output
// with exit code 0, in a folder that stays exactly as it was (no error log,
// no drop file, no IN). With another word beside them they are no longer
// information requests but the configuration path of an ordinary start-up.
#include <gtest/gtest.h>

#include "tests/prompt_run_for_tests.h"

namespace e2e {
namespace {

using Outcome = PromptOutcome;

Outcome runTolvex(const fs::path& folder, const std::vector<std::string>& arguments, const fs::path& errorLog,
                  const char* program = TOLVEX_BINARY) {
    return runAtPrompt(program, folder, arguments, errorLog);
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

TEST(InformationWords, AnsweredWithExitZeroLeavingTheFolderUntouched) {
    struct Case {
        const char* program;
        const char* word;
        std::string expectedStart;
        const char* alsoShown;
    };
    const Case cases[] = {
        {TOLVEX_BINARY, "--version", std::string("Tolvex v1.0 (build ") + TOLVEX_BUILD_VERSION + ")\n", ""},
        {TOLVEX_BINARY, "--help", "Usage: tolvex CONFIGURATION-FILE", "man tolvex"},
        {TOLVEX_BINARY, "-h", "Usage: tolvex CONFIGURATION-FILE", "man tolvex"},
        {DSZ_BINARY, "--version", std::string("dsz (Tolvex v1.0) (build ") + TOLVEX_BUILD_VERSION + ")\n", ""},
        {DSZ_BINARY, "--help", "Usage: dsz [port N] rz FOLDER", "man dsz"},
        {DSZ_BINARY, "-h", "Usage: dsz [port N] rz FOLDER", "man dsz"},
    };
    ScratchDirectory outside;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.word);
        const fs::path node = outside.path() / "node";
        fs::create_directories(node);
        const Outcome outcome = runTolvex(node, {c.word}, outside.path() / "stderr.txt", c.program);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.output.rfind(c.expectedStart, 0), 0u) << outcome.output;
        EXPECT_NE(outcome.output.find(c.alsoShown), std::string::npos) << outcome.output;
        EXPECT_EQ(namesIn(node), std::vector<std::string>{});
        EXPECT_EQ(readFile(outside.path() / "stderr.txt"), "");
        fs::remove_all(node);
    }
}

// "tolvex --version /FD" is a start-up with the configuration path
// "--VERSION", which does not exist: the error trap logs "File not found"
// while reading the configuration.
TEST(InformationWords, BesideAnotherWordTheyAreAConfigurationPath) {
    for (const char* word : {"--version", "--help"}) {
        SCOPED_TRACE(word);
        ScratchDirectory node;
        const Outcome outcome = runTolvex(node.path(), {word, "/FD"}, "/dev/null");
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.output.find("Tolvex v1.0 (build"), std::string::npos) << outcome.output;
        EXPECT_EQ(outcome.output.find("Usage:"), std::string::npos) << outcome.output;
        const std::string log = readFile(node.path() / "VANTRY.ERR");
        EXPECT_EQ(log.rfind("Vantry: ERROR #  53  in Line 10  ON ", 0), 0u) << log;
    }
}

// The bare name at a shell prompt gets the error screen, and after it a line
// that says where the usage is; the folder stays as it was.
TEST(InformationWords, NoArgumentsAtAllGetTheErrorAndThenThePointerToTheHelp) {
    ScratchDirectory outside;
    const fs::path node = outside.path() / "node";
    fs::create_directories(node);
    const Outcome outcome = runTolvex(node, {}, outside.path() / "stderr.txt");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_NE(outcome.output.find("No Configuration file has been specified!"), std::string::npos) << outcome.output;
    EXPECT_EQ(readFile(outside.path() / "stderr.txt"), "tolvex --help shows how to start the door.\n");
    EXPECT_EQ(namesIn(node), std::vector<std::string>{});
}

}  // namespace
}  // namespace e2e
