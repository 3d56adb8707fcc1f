#pragma once
// The lines of what a program writes on its standard error, as the protocol
// driver reads lrzsz's and the door reads the driver's. A line ends at a
// line feed or a carriage return, or when the program has left it without
// its end for a moment: lrzsz says "rz waiting to receive." and nothing
// more until the sender answers, and a message it says later must not run
// on from it. A line longer than any message is cut, so that a program that
// never ends a line cannot fill memory.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace tolvex {

class MessageLines {
public:
    // A monotonic count, as each reader has one.
    using Time = std::chrono::milliseconds;
    using Take = std::function<void(std::string_view line)>;

    // How long a line may wait for its end.
    static constexpr Time patience{250};

    // Takes each line that `bytes`, read at `now`, ends.
    void take(std::string_view bytes, Time now, const Take& line);
    // Takes the line begun, once it has waited out the patience.
    void takeWhenDue(Time now, const Take& line);
    // When a begun line will have waited long enough; Time::max() when none is
    // begun.
    Time due() const;
    // The program has ended: the line begun, if any.
    void finish(const Take& line);

private:
    void end(const Take& line);

    std::string partial_;
    Time lastByte_{0};
};

}  // namespace tolvex
