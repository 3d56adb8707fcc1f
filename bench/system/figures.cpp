/*
 * Turns the collected figures into an aligned text table and one pass or fail answer, and formats
 * the numbers for its cells. Printing goes over the figures twice, first to find each column's
 * width and then to write the rows, building the same cell texts both times. Nothing is kept
 * between calls, so figures may still be added after a print.
 */
#include "bench/system/figures.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace bench {

namespace {

std::array<std::string, 6> cellsOf(const Figure& f) {
    const std::string target = f.target.empty() ? "none: a figure to watch" : f.target;
    std::string verdict = f.target.empty() ? "" : f.met ? "met" : "MISSED";
    if (!f.met && !f.reason.empty()) verdict += ": " + f.reason;
    return {f.measure, f.door, f.reference, f.result, target, verdict};
}

}  // namespace

void Table::print(std::ostream& out) const {
    const std::array<std::string, 6> heading = {"measure", "door", "reference (same run)", "result", "target", ""};
    std::array<size_t, 6> width{};
    for (size_t c = 0; c < width.size(); ++c) width[c] = heading[c].size();
    for (const Figure& f : figures_) {
        const auto cells = cellsOf(f);
        for (size_t c = 0; c < width.size(); ++c) width[c] = std::max(width[c], cells[c].size());
    }
    auto row = [&](const std::array<std::string, 6>& cells) {
        std::string line;
        // Cells are padded to the column's width plus two: 4 characters in a column of 7 get 5
        // spaces. The subtraction can't wrap, because the widths came from these same texts.
        for (size_t c = 0; c < cells.size(); ++c) line += cells[c] + std::string(width[c] - cells[c].size() + 2, ' ');
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << "\n";
    };
    row(heading);
    for (const Figure& f : figures_) row(cellsOf(f));
}

// An empty table counts as met.
bool Table::allMet() const {
    return std::all_of(figures_.begin(), figures_.end(), [](const Figure& f) { return f.met; });
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string percent(double share, int decimals) { return fixed(share * 100, decimals) + "%"; }

std::string microseconds(double ns) { return fixed(ns / 1000, 1) + " us"; }

}  // namespace bench
