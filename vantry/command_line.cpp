#include "vantry/command_line.h"

#include <algorithm>

namespace vantry {

namespace {

// The white space that separates words, as in the C locale the door runs in.
bool separates(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::vector<std::string> commandWords(std::string_view commandLine) {
    std::vector<std::string> words;
    auto at = commandLine.begin();
    for (;;) {
        at = std::find_if_not(at, commandLine.end(), separates);
        if (at == commandLine.end()) return words;
        const auto end = std::find_if(at, commandLine.end(), separates);
        words.emplace_back(at, end);
        at = end;
    }
}

bool hasCommandWord(std::string_view commandLine, std::string_view word) {
    const std::vector<std::string> words = commandWords(commandLine);
    return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace vantry
