#pragma once
// A number written alone in decimal, the whole text and nothing else.
#include <charconv>
#include <string_view>

namespace tolvex {

template <typename Number>
bool readWholeNumber(std::string_view text, Number& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

}  // namespace tolvex
