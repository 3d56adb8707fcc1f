#pragma once
// The table the benchmarks fill: each figure of the door beside the same
// measurement of the physical limit or the nearest peer, made in the same run.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Figure {
    Figure(std::string measure, std::string door, std::string reference, std::string result, std::string target,
           bool met, std::string reason = {})
        : measure(std::move(measure)), door(std::move(door)), reference(std::move(reference)),
          result(std::move(result)), target(std::move(target)), met(met), reason(std::move(reason)) {}
    std::string measure;
    std::string door;       // the door's figure
    std::string reference;  // the peer's or the limit's, with what it is
    std::string result;     // the figure that the target judges (a ratio or a count)
    std::string target;     // empty: none, the figure is there to be watched
    bool met = true;
    std::string reason;     // why a target was missed, where that is known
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
