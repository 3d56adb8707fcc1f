/*
 * Settles the question from the command line first and then from the configuration and the drop
 * file, without a session to work on. It takes the path from configuredDropFilePath, as start-up
 * does, so both look at the same file.
 */
#include "vantry/standard_stream_line.h"

#include <vector>

#include "dropfiles/door32_sys.h"
#include "platform/failure.h"
#include "platform/text_file.h"
#include "vantry/command_line.h"
#include "vantry/startup.h"

namespace vantry {

bool lineOnStandardStreams(platform::FileSystem& files, const platform::Environment& environment,
                           const std::string& commandLine) {
    if (hasCommandWord(commandLine, "/FD")) return true;
    const std::vector<std::string> words = commandWords(commandLine);
    // LOCAL outranks the drop file but not /FD, which has already answered.
    if (words.empty() || hasCommandWord(commandLine, "LOCAL")) return false;
    try {
        const std::vector<std::string> config = platform::readLines(files, words.front(), 1);
        if (config.empty()) return false;
        const std::string dropFile = configuredDropFilePath(environment, config.front());
        // The path is upper-cased by now, so a configured door32.sys matches too.
        return dropFile.ends_with("DOOR32.SYS") && dropfiles::door32UsesStandardStreams(files, dropFile);
    } catch (const platform::Failure&) {
        // Start-up meets the same failure and reports it.
        return false;
    }
}

}  // namespace vantry
