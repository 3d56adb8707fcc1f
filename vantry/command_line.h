#pragma once
// The switches of the command line are blank-separated words, so that a path
// such as /usr/local/bbs/tolvex.cfg holds none.
#include <string>
#include <string_view>
#include <vector>

namespace vantry {

std::vector<std::string> commandWords(std::string_view commandLine);
bool hasCommandWord(std::string_view commandLine, std::string_view word);

}  // namespace vantry
