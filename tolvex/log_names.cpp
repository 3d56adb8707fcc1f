/*
 * Writes file names so that they cannot be mistaken for the text around them, and reads the log
 * form back. Both writers decide on quotes by the filtered name, the form that a reader sees.
 * Reading undoes quotes and backslashes but not the filter.
 */
#include "tolvex/log_names.h"

#include "platform/visible_controls.h"

namespace tolvex {

namespace {

bool needsQuotes(std::string_view shown) {
    if (shown.empty() || shown.front() == ' ' || shown.back() == ' ') return true;
    for (std::string_view risky : {" (", ")", ", ", "\""}) {
        if (shown.find(risky) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace

std::string loggedName(std::string_view name) {
    const std::string shown = platform::visibleText(name);
    return needsQuotes(shown) ? platform::quotedVisibleText(name) : shown;
}

std::string wordName(std::string_view name) {
    const std::string shown = platform::visibleText(name);
    const bool quoted = shown.empty() || shown.find_first_of(" \"") != std::string::npos;
    return quoted ? platform::quotedVisibleText(name) : shown;
}

// An unclosed quote leaves `at` where it was, so a caller must test the result before reading on.
std::optional<std::string> readLoggedName(std::string_view event, size_t& at, std::string_view end) {
    if (at < event.size() && event[at] == '"') {
        std::string name;
        for (size_t i = at + 1; i < event.size(); ++i) {
            if (event[i] == '\\' && i + 1 < event.size()) {
                name += event[++i];
            } else if (event[i] == '"') {
                at = i + 1;
                return name;
            } else {
                name += event[i];
            }
        }
        return std::nullopt;
    }
    // Without the closing text find gives npos, which min cuts to the event's size: the name is
    // then all that is left.
    const size_t stop = std::min(event.find(end, at), event.size());
    std::string name(event.substr(at, stop - at));
    at = stop;
    return name;
}

}  // namespace tolvex
