/*
 * Steps through the configuration by line position to reach the door's items, then loads the
 * accounts, turning every platform::Failure on the way into a console message and an empty result.
 */
#include "tolvex/configured_items.h"

#include "platform/failure.h"
#include "platform/text_file.h"
#include "platform/visible_controls.h"
#include "vantry/command_line.h"
#include "vantry/startup.h"

namespace tolvex {

bool readConfiguredItems(platform::FileSystem& files, const platform::Environment& environment,
                         const std::string& configPath, DoorSettings& settings) {
    platform::TextReader config(files, configPath);
    std::string line;
    std::string dropFile;
    for (int i = 0; i < 4; ++i) {
        if (!config.readLine(line)) return false;
        // The first line settles the drop file's path, and that name decides below how many lines
        // to skip.
        if (i == 0) dropFile = vantry::configuredDropFilePath(environment, line);
    }
    if (dropFile.ends_with("GTUSER.BBS")) {
        // With GTUSER.BBS the items start after six lines instead of four. Running out of lines
        // here needs no check, since readItem then fails below.
        for (int i = 0; i < 2 && config.readLine(line); ++i) {
        }
    }
    return config.readItem(settings.networkId) && config.readItem(settings.outboundDir);
}

std::optional<ToolSetUp> readToolSetUp(platform::FileSystem& files, const platform::Environment& environment,
                                       const std::string& commandLine, std::ostream& out) {
    const std::vector<std::string> words = vantry::commandWords(commandLine);
    ToolSetUp setUp;
    try {
        // The empty test must come first, as words.front() needs a word; no argument gives the
        // same message as a short file.
        if (words.empty() || !readConfiguredItems(files, environment, words.front(), setUp.settings)) {
            out << "The configuration file ends before the network id and the outbound folder.\n";
            return std::nullopt;
        }
        // A last name without its number is dropped without a message.
        setUp.accounts = readAccountFile(files);
    } catch (const platform::Failure& failure) {
        out << "Cannot read " << platform::visibleText(failure.subject)
            << (failure.reason.empty() ? "" : ": " + failure.reason) << ".\n";
        return std::nullopt;
    }
    return setUp;
}

}  // namespace tolvex
