#include "tolvex/driver_watch.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/transfer_status.h"
#include "session/door.h"
#include "tolvex/driver_output.h"
#include "vantry/input.h"
#include "vantry/sysop_keys.h"

namespace tolvex {

namespace {

using std::chrono::milliseconds;

// A transfer in which nothing has moved for this long is stopped: no
// ZMODEM peer waits that long between two blocks, and the retries of a
// driver whose peer has stalled would hold the node for many minutes.
constexpr milliseconds stallLimit{60'000};
// The status rows follow the progress no more often than this.
constexpr milliseconds drawInterval{250};
// The line counts as quiet once nothing has come for this long; the wait for
// it ends after quietLimit whatever comes.
constexpr milliseconds quietGap{250};
constexpr milliseconds quietLimit{1000};
constexpr int maximumQuietRounds = 64;

class Watch {
public:
    Watch(vantry::Door& door, platform::RunningProgram& driver, const std::string& action, DriverRun& run)
        : door_(door), driver_(driver), run_(run), now_(door.os.clock.monotonic()), lastMove_(now_) {
        shown_.action = action;
    }

    void untilTheDriverEnds() {
        draw();
        for (;;) {
            now_ = door_.os.clock.monotonic();
            takeMessages();
            if (const std::optional<int> status = driver_.exitStatus()) {
                run_.exitStatus = *status;
                break;
            }
            takeKeys();
            if (run_.stoppedBy == DriverStop::none && output_.reportsProgress() && now_ - lastMove_ >= stallLimit) {
                run_.stoppedBy = DriverStop::stalled;
            }
            if (run_.stoppedBy != DriverStop::none) {
                run_.exitStatus = driver_.stop();
                break;
            }
            if (drawDue()) draw();
            door_.os.waiter.waitForProgram(driver_, untilNextCheck());
        }
        takeMessages();
        output_.finish();
        run_.messages = output_.messages();
    }

private:
    void takeMessages() {
        const bool moved = output_.take(driver_.takeMessages(), now_);
        if (output_.takeWhenDue(now_) || moved) lastMove_ = now_;
    }

    // The stop key acts at once; any other key waits for the input engine,
    // as it would have while the door could not read the keyboard.
    void takeKeys() {
        std::vector<std::string> others;
        platform::Console& console = door_.os.console;
        for (std::string key = console.readTypedKey(); !key.empty(); key = console.readTypedKey()) {
            vantry::decodeKey(door_, key);
            if (door_.session.lastKeyCode == vantry::stopTransferKey) {
                run_.stoppedBy = DriverStop::sysop;
            } else {
                others.push_back(key);
            }
        }
        for (std::string& key : others) console.putBack(std::move(key));
    }

    display::TransferShown wanted() const {
        display::TransferShown shown = shown_;
        const TransferProgress& p = output_.progress();
        shown.file = p.file;
        shown.bytes = p.bytes;
        shown.charactersPerSecond = p.charactersPerSecond;
        shown.filesDone = p.filesDone;
        return shown;
    }
    bool changed() const {
        const display::TransferShown next = wanted();
        return next.file != shown_.file || next.bytes != shown_.bytes ||
               next.charactersPerSecond != shown_.charactersPerSecond || next.filesDone != shown_.filesDone;
    }
    bool drawDue() const { return changed() && now_ - drawnAt_ >= drawInterval; }
    void draw() {
        shown_ = wanted();
        drawnAt_ = now_;
        display::drawTransferStatus(door_, shown_);
    }

    // The stall limit, the next moment the rows may follow the progress, or
    // the end of the wait of a message line left without its end.
    milliseconds untilNextCheck() const {
        milliseconds wait = lastMove_ + stallLimit - now_;
        if (changed()) wait = std::min(wait, drawnAt_ + drawInterval - now_);
        if (output_.due() != MessageLines::Time::max()) wait = std::min(wait, output_.due() - now_);
        return std::max(wait, milliseconds{1});
    }

    vantry::Door& door_;
    platform::RunningProgram& driver_;
    DriverRun& run_;
    DriverOutput output_;
    display::TransferShown shown_;
    milliseconds now_;
    milliseconds lastMove_;
    milliseconds drawnAt_{0};
};

}  // namespace

void watchDriver(vantry::Door& door, platform::RunningProgram& driver, const std::string& action, DriverRun& run) {
    Watch(door, driver, action, run).untilTheDriverEnds();
    display::endTransferStatus(door);
}

void waitForQuietLine(vantry::Door& door) {
    platform::Line& line = door.os.line;
    if (!line.isOpen()) return;
    platform::Console& console = door.os.console;
    const milliseconds start = door.os.clock.monotonic();
    // Quiet is a whole gap without a byte; a caller that never stops sending
    // is read no longer than the limit (or so many rounds, should the clock
    // stand still).
    for (int round = 0; round < maximumQuietRounds; ++round) {
        // Keys typed meanwhile wait for the input engine; left where they
        // are, they would end every wait at once.
        for (std::string key = console.readTypedKey(); !key.empty(); key = console.readTypedKey()) {
            console.putBack(std::move(key));
        }
        for (int taken = 0; taken < 4096 && line.inputWaiting(); ++taken) line.readByte();
        if (door.os.clock.monotonic() - start >= quietLimit || line.noCarrier()) return;
        door.os.waiter.waitForInput(std::min(quietGap, start + quietLimit - door.os.clock.monotonic()));
        if (!line.inputWaiting()) return;
    }
}

}  // namespace tolvex
