/*
 * Holds the help text and picks the answer for a command line that asks for information, giving
 * nothing back for one the door should handle itself.
 */
#include "tolvex/information_words.h"

#include "tolvex/door_identity.h"

namespace tolvex {

namespace {

constexpr const char* usage =
    "Usage: tolvex CONFIGURATION-FILE [/n | %IRQ%] [/FD]\n"
    "       tolvex LOCAL\n"
    "       tolvex --check CONFIGURATION-FILE [WORD...]\n"
    "       tolvex --queue CONFIGURATION-FILE\n"
    "       tolvex --version | --help\n"
    "\n"
    "A BBS runs the door for one caller, in the node's folder, with the path of\n"
    "the door's configuration file. /FD: the caller's line is standard input and\n"
    "output. LOCAL: a test session at this keyboard, without configuration or\n"
    "drop file. --check: what a session would find, and each problem, changing\n"
    "nothing. --queue: the outbound files waiting for each account's node.\n"
    "\n"
    "The manual: man tolvex (and man dsz for the protocol driver).\n";

}  // namespace

std::optional<std::string> informationAnswer(const std::vector<std::string>& arguments,
                                             const std::string& buildVersion) {
    // The count is checked before the word, so --version beside another argument gives nothing,
    // and so does an empty command line.
    if (arguments.size() != 1) return std::nullopt;
    if (arguments[0] == "--version") return std::string(doorName) + doorVersion + " (build " + buildVersion + ")\n";
    if (arguments[0] == "--help") return std::string(usage);
    // A single word such as LOCAL or a configuration path ends here and is left to the door.
    return std::nullopt;
}

}  // namespace tolvex
