// dsz: a DSZ-compatible protocol driver over lrzsz, for BBS software that
// runs "dsz port N rz DIR" and "dsz port N sz FILE...". The caller's line is
// standard input and output; the port number is only checked. Sent files
// are reported in the DSZLOG transfer log.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/real_environment.h"
#include "platform/real_file_system.h"
#include "dsz/lrzsz.h"
#include "dsz/receive.h"
#include "dsz/send.h"
#include "dsz_common/information_words.h"

namespace {

constexpr int usageError = 2;

int usage(const std::string& why) {
    std::cerr << "dsz: " << dsz::shown(why) << "\nusage: dsz [port N] rz FOLDER\n       dsz [port N] sz FILE...\n";
    return usageError;
}

bool isWord(const std::string& word, const char* expected) {
    if (word.size() != std::char_traits<char>::length(expected)) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(word[i])) != expected[i]) return false;
    }
    return true;
}

bool isPortNumber(const std::string& word) {
    if (word.empty() || word.size() > 3 || word.find_first_not_of("0123456789") != std::string::npos) return false;
    const int port = std::atoi(word.c_str());
    return port >= 1 && port <= 255;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (const auto answer = tolvex::informationAnswer(words, TOLVEX_BUILD_VERSION, tolvex::driverInformation)) {
        std::cout << *answer;
        return 0;
    }
    size_t next = 0;
    if (next < words.size() && isWord(words[next], "port")) {
        if (next + 1 >= words.size() || !isPortNumber(words[next + 1])) return usage("port needs a number from 1 to 255");
        next += 2;
    }
    if (next >= words.size()) return usage("no command");
    const std::string command = words[next++];
    const std::vector<std::string> rest(words.begin() + long(next), words.end());
    // A caller gone or a program of lrzsz ended shows as a failed write
    // rather than ending this program before it has told what went across.
    std::signal(SIGPIPE, SIG_IGN);
    dsz::makeLineBlocking();
    platform::RealFileSystem files;
    const platform::RealEnvironment environment;
    if (isWord(command, "rz")) {
        if (rest.size() != 1) return usage("rz takes one folder");
        return dsz::receiveInto(files, environment, rest[0]);
    }
    if (isWord(command, "sz")) {
        if (rest.empty()) return usage("sz needs files");
        return dsz::sendFiles(files, environment, rest);
    }
    return usage("unknown command " + command);
}
