/*
 * Checks the answers for both programs against a made-up build, 4.5.6: the exact version lines,
 * the start of each usage with some words in it, and command lines that must get no answer. Calls
 * without a third argument test the door, the default program.
 */
#include "dsz_common/information_words.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(InformationWords, VersionTellsTheDoorsNameAndVersionWithTheBuild) {
    const auto answer = informationAnswer({"--version"}, "4.5.6");
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "Tolvex v1.0 (build 4.5.6)\n");
}

TEST(InformationWords, HelpGivesTheUsageAndPointsAtTheManual) {
    const auto answer = informationAnswer({"--help"}, "4.5.6");
    ASSERT_TRUE(answer);
    // rfind() from position 0 can match only at the start, so this asks for a text that begins
    // with the usage, not one that merely holds it.
    EXPECT_EQ(answer->rfind("Usage: tolvex CONFIGURATION-FILE", 0), 0u) << *answer;
    for (const char* word : {"/FD", "LOCAL", "%IRQ%", "man tolvex", "man dsz"}) {
        EXPECT_NE(answer->find(word), std::string::npos) << word;
    }
}

TEST(InformationWords, TheShortHelpIsTheHelp) {
    // Whole optionals are compared, and two empty ones would be equal too; the --help tests above
    // and below make sure that there is a text.
    EXPECT_EQ(informationAnswer({"-h"}, "4.5.6"), informationAnswer({"--help"}, "4.5.6"));
    EXPECT_EQ(informationAnswer({"-h"}, "4.5.6", driverInformation),
              informationAnswer({"--help"}, "4.5.6", driverInformation));
}

TEST(InformationWords, TheDriverTellsItsOwnUsageAndTheDoorsVersion) {
    EXPECT_EQ(informationAnswer({"--version"}, "4.5.6", driverInformation), "dsz (Tolvex v1.0) (build 4.5.6)\n");
    const auto help = informationAnswer({"--help"}, "4.5.6", driverInformation);
    ASSERT_TRUE(help);
    EXPECT_EQ(help->rfind("Usage: dsz [port N] rz FOLDER", 0), 0u) << *help;
    for (const char* word : {"sz FILE...", "DSZLOG", "man dsz"}) EXPECT_NE(help->find(word), std::string::npos) << word;
    // A transfer command gets no answer, so that the driver goes on to run it.
    EXPECT_FALSE(informationAnswer({"port", "1", "rz", "IN"}, "4.5.6", driverInformation));
}

// Only a lone, exactly spelt word is an information request; everything
// else goes to the door's own command-line rules.
TEST(InformationWords, AnyOtherCommandLineRunsTheDoor) {
    const std::vector<std::vector<std::string>> doorCommandLines = {
        {},
        {"--version", "/FD"},
        {"/bbs/node1/tolvex.cfg", "--help"},
        {"--help", "LOCAL"},
        {"--VERSION"},
        {"--Help"},
        {"-v"},
        {"-H"},
        {"--version "},
        {"LOCAL"},
        {"/bbs/node1/tolvex.cfg"},
    };
    for (const auto& arguments : doorCommandLines) {
        std::string shown;
        // The brackets show in a failure message where each word ends, as in "[--version ]" with
        // its trailing blank.
        for (const std::string& word : arguments) shown += "[" + word + "]";
        EXPECT_FALSE(informationAnswer(arguments, "4.5.6")) << shown;
    }
}

}  // namespace
}  // namespace tolvex
