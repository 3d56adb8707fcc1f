#include "vantry/command_line.h"

#include <algorithm>
#include <sstream>

namespace vantry {

std::vector<std::string> commandWords(std::string_view commandLine) {
    std::istringstream in{std::string(commandLine)};
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

bool hasCommandWord(std::string_view commandLine, std::string_view word) {
    const std::vector<std::string> words = commandWords(commandLine);
    return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace vantry
