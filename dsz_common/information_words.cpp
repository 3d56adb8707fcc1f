/*
 * Answers a command line that is a single information word with ready text from the
 * ProgramInformation the caller passes, and gives nothing for others so that the program runs. The
 * two constants hold the texts of the door and its driver; the build comes in as an argument with
 * each call.
 */
#include "dsz_common/information_words.h"

#include "dsz_common/door_identity.h"

namespace tolvex {

// The names are std::string objects that may be built only while the program starts, so no other
// file's static initializer may count on them.
const ProgramInformation doorInformation{
    std::string(doorName) + doorVersion,
    "Usage: tolvex CONFIGURATION-FILE [/n | %IRQ%] [/FD]\n"
    "       tolvex LOCAL\n"
    "       tolvex --check CONFIGURATION-FILE [WORD...]\n"
    "       tolvex --queue CONFIGURATION-FILE\n"
    "       tolvex --stats CONFIGURATION-FILE [--since 7d | --since YYYY-MM-DD] [--days]\n"
    "       tolvex --version | --help\n"
    "\n"
    "A BBS runs the door for one caller, in the node's folder, with the path of\n"
    "the door's configuration file. /FD: the caller's line is standard input and\n"
    "output. LOCAL: a test session at this keyboard, without configuration or\n"
    "drop file. --check: what a session would find, and each problem, changing\n"
    "nothing. --queue: the outbound files waiting for each account's node.\n"
    "--stats: each node's sessions and traffic from the session log.\n"
    "\n"
    "The manual: man tolvex (and man dsz for the protocol driver).\n"};

const ProgramInformation driverInformation{
    "dsz (" + std::string(doorName) + doorVersion + ")",
    "Usage: dsz [port N] rz FOLDER\n"
    "       dsz [port N] sz FILE...\n"
    "       dsz --version | --help\n"
    "\n"
    "The door's DSZ-compatible protocol driver over lrzsz: ZMODEM on the caller's\n"
    "line, which is standard input and output. rz receives a batch into FOLDER,\n"
    "sz sends the files (DOS wildcards match regardless of letter case). Each file\n"
    "is reported in the transfer log that DSZLOG names.\n"
    "\n"
    "The manual: man dsz.\n"};

std::optional<std::string> informationAnswer(const std::vector<std::string>& arguments,
                                             const std::string& buildVersion, const ProgramInformation& program) {
    // Checked first, as arguments[0] needs an element; it also leaves a longer command line such
    // as `--help LOCAL` to the program.
    if (arguments.size() != 1) return std::nullopt;
    if (arguments[0] == "--version") return program.versionName + " (build " + buildVersion + ")\n";
    // The usage texts end in their own line feed, so none is added here as it is for the version.
    if (arguments[0] == "--help" || arguments[0] == "-h") return std::string(program.usage);
    return std::nullopt;
}

}  // namespace tolvex
