#pragma once
// The table the benchmarks fill: each figure of the door beside the same
// measurement of the physical limit or the nearest peer, made in the same run.
#include <ostream>
#include <string>
#include <vector>

namespace bench {

struct Figure {
    std::string measure;
    std::string door;       // the door's figure
    std::string reference;  // the peer's or the limit's, with what it is
    std::string result;     // the figure that the target judges (a ratio or a count)
    std::string target;     // empty: none
    bool met = true;
};

class Table {
public:
    void add(Figure figure) { figures_.push_back(std::move(figure)); }
    void print(std::ostream& out) const;
    bool allMet() const;

private:
    std::vector<Figure> figures_;
};

// Numbers in a fixed number of decimals.
std::string fixed(double value, int decimals);
std::string percent(double share, int decimals);
std::string microseconds(double ns);

}  // namespace bench
