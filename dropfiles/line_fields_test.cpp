#include "dropfiles/line_fields.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dropfiles/drop_file_support_for_tests.h"
#include "dropfiles/trap_names.h"
#include "session/trap.h"

namespace dropfiles {
namespace {

using S = Session;

// A format of lines used as read, with a row of every rule, a line its own
// step reads, and a line past the table.
const LineRow rows[] = {
    same(Text{&S::userName}),                                      // 1 as read, blanks kept
    same(Number16{&S::nodeNumber}, LineRule::onlyWhenPresent),     // 2
    same(Number32{&S::filesToday}, LineRule::keptWhenTooLarge),    // 3
    same(YesNo{&S::pageBell}, LineRule::stripped),                 // 4
    ownStep,                                                       // 5
    minutesLeftLine(),                                             // 6
};

const LineFormat format{
    .kind = DropFileKind::tribbs,
    .readerLocation = 73,
    .writerLocation = 9950,
    .rows = rows,
    .linesRead = 7,
    .linesStripped = false,
    .beforeReading = [](Door& door) { door.session.userComment = "before"; },
    .afterReading =
        [](Door& door, const DropLines& lines) { door.session.userComment += "|" + lines[4] + "|" + lines[6]; },
    .beforeWriting = [](const Session& s, DropLines& lines) { lines.push_back(s.userComment); },
};

struct LineFormatTest : testing::TextDropFileTest {
    LineFormatTest() : TextDropFileTest("TEST.SYS") {}
};

TEST_F(LineFormatTest, ReadsTheTableByItsRulesAndRunsTheFormatsOwnSteps) {
    place({" Ann ", "", "99999999999", " Y ", "own", "30", "extra", "never read"});
    door.session.nodeNumber = 7;
    door.session.filesToday = 3;

    readLineFormat(door, format);

    const Session& s = door.session;
    EXPECT_EQ(s.dropFileKind, DropFileKind::tribbs);
    EXPECT_EQ(s.userName, " Ann ");
    EXPECT_EQ(s.nodeNumber, 7);  // an empty line leaves the field
    EXPECT_EQ(s.filesToday, 3);  // a count too large for the field is kept as its line
    EXPECT_EQ(door.linesKeptAsRead, (std::map<size_t, std::string>{{3, "99999999999"}}));
    EXPECT_EQ(s.pageBell, -1);
    EXPECT_EQ(s.minutesLeft, 30);
    EXPECT_EQ(s.userComment, "before|own|extra");
}

TEST_F(LineFormatTest, WritesTheTableWithTheKeptLinesAndTheFormatsOwnChanges) {
    place({" Ann ", "5", "99999999999", "y", "own", "30"});
    readLineFormat(door, format);
    door.session.minutesRemaining = 12;

    writeLineFormat(door, format);

    // The line of the own step goes back empty.
    EXPECT_EQ(written(), (std::vector<std::string>{" Ann ", "5", "99999999999", "N", "", "12", "before|own|"}));
}

TEST_F(LineFormatTest, AMissingFileFailsAtTheReadersLocationWithTheKindSet) {
    door.session.dropFilePath = dir.path("GONE.SYS");

    EXPECT_EQ(testing::failureOf([&] { readLineFormat(door, format); }), error::fileNotFound);
    EXPECT_EQ(door.trap.group, TrapGroup::dropReader);
    EXPECT_EQ(door.trap.claimedLocation, 73);
    EXPECT_EQ(door.session.dropFileKind, DropFileKind::tribbs);
    EXPECT_EQ(door.session.userComment, "before");
}

}  // namespace
}  // namespace dropfiles
