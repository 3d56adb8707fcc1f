/*
 * Pins the written form of names in the log and in reports, and that readLoggedName gives back
 * what loggedName wrote.
 */
#include "tolvex/log_names.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(LoggedName, QuotedOnlyWhereItCouldPassForTheFields) {
    EXPECT_EQ(loggedName("/in/714b010A.PKT"), "/in/714b010A.PKT");
    EXPECT_EQ(loggedName("/in/my file.zip"), "/in/my file.zip");
    EXPECT_EQ(loggedName("/in/a\nb"), "/in/a^Jb");
    EXPECT_EQ(loggedName("/in/file (1).zip"), "\"/in/file (1).zip\"");
    EXPECT_EQ(loggedName("a, b"), "\"a, b\"");
    EXPECT_EQ(loggedName("say \"hi\""), "\"say \\\"hi\\\"\"");
    EXPECT_EQ(loggedName(" lead"), "\" lead\"");
    EXPECT_EQ(loggedName(""), "\"\"");
}

TEST(LoggedName, ReadsBackAsWritten) {
    // Names that already hold quotes, backslashes or a bracket are the ones where writing and
    // reading could disagree.
    for (const std::string name : {"/in/plain.pkt", "/in/file (1).zip", "a \"quoted\" \\ name", "x)y", ""}) {
        const std::string event = loggedName(name) + " (1, 1 CPS, node 1)";
        size_t at = 0;
        EXPECT_EQ(readLoggedName(event, at), name);
        // Reading stops in front of the blank and bracket, so the caller still finds them there.
        EXPECT_EQ(event.substr(at), " (1, 1 CPS, node 1)") << name;
    }
    size_t at = 0;
    EXPECT_EQ(readLoggedName("\"never closed", at), std::nullopt);
}

TEST(WordName, QuotedWhereABlankWouldSplitTheWord) {
    EXPECT_EQ(wordName("714b010A.PKT"), "714b010A.PKT");
    EXPECT_EQ(wordName("my file"), "\"my file\"");
    // The escape character is shown as ^[, which holds no blank or quote, so the word stays
    // unquoted.
    EXPECT_EQ(wordName("714b010A.\x1b[2J"), "714b010A.^[[2J");
}

}  // namespace
}  // namespace tolvex
