#include "platform/console.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/screen_model.h"

namespace platform {

namespace {

constexpr char escape = '\x1b';
// How long the rest of a key sequence may take to follow its ESC.
constexpr int keySequenceGapMs = 30;
// Longer than any sequence the door writes; a longer one is garbage.
constexpr size_t longestEscapeSequence = 64;
// The final bytes of the CSI commands the DOS ANSI driver carried out,
// bar the position report: cursor moves and placement, erasing, colour,
// modes, saving and restoring the position.
constexpr std::string_view driverCommands = "ABCDHfJKmhlsu";
// No command takes more numbers than this; the screen model crashes on more.
constexpr size_t mostParameters = 16;

std::string cursorTo(int row, int column) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The SGR sequence of a PC attribute. Bright foregrounds are set both bold
// and as the bright colour, so they look bright on every terminal and an
// ANSI stream's bold means the same.
std::string attributeSgr(uint8_t attribute) {
    const int foreground = ansiPcColour(attribute & 0x0F);
    const int background = ansiPcColour((attribute >> 4) & 0x07);
    std::string sgr = "\x1b[0";
    if (foreground & 8) sgr += ";1";
    if (attribute & 0x80) sgr += ";5";
    sgr.append(";").append(std::to_string(foreground & 8 ? 90 + (foreground & 7) : 30 + foreground));
    sgr.append(";").append(std::to_string(40 + background));
    return sgr + "m";
}

// The parameters of a whole sequence (ESC [ ... command) are what the
// driver read: numbers separated by ";", after the "=" or "?" of a mode.
bool hasDriverParameters(std::string_view sequence) {
    std::string_view parameters = sequence.substr(2, sequence.size() - 3);
    if (!parameters.empty() && (parameters.front() == '=' || parameters.front() == '?')) parameters.remove_prefix(1);
    size_t count = 1;
    for (char c : parameters) {
        if (c == ';') {
            ++count;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return count <= mostParameters;
}

bool isStreamControl(uint8_t c) { return c == '\r' || c == '\n' || c == '\b' || c == '\a'; }

}  // namespace

// What one console operation sends: the terminal's bytes and the model's
// UTF-8, built side by side so that they cannot drift apart.
struct Console::Output {
    bool utf8;
    std::string terminal;
    std::string model;

    void control(std::string_view bytes) {
        terminal += bytes;
        model += bytes;
    }
    void glyph(uint8_t code) {
        const std::string shown = utf8Encode(cp437ToUnicode(code));
        model += shown;
        if (utf8)
            terminal += shown;
        else
            terminal += char(asciiStandIn(code));
    }
};

Console::Console(Terminal* terminal) : terminal_(terminal), model_(std::make_unique<ScreenModel>()) {
    if (terminal_) terminal_->enterRawMode();
    // Start from a known screen so that the model and the terminal agree.
    Output out = begin();
    out.control(attributeSgr(colour_) + "\x1b[r\x1b[2J\x1b[H\x1b[?25h");
    send(out);
}

Console::~Console() = default;

Console::Output Console::begin() const { return Output{terminal_ && terminal_->utf8(), {}, {}}; }

void Console::send(const Output& out) {
    placedAt_.reset();
    model_->feed(out.model);
    if (!hidden_) show(out.terminal);
}

void Console::show(std::string_view bytes) {
    if (!terminal_ || bytes.empty()) return;
    if (batchDepth_ > 0) {
        batched_.append(bytes);
    } else {
        terminal_->write(bytes);
    }
}

void Console::flushBatch() {
    const std::string held = std::move(batched_);
    batched_.clear();
    if (terminal_ && !held.empty()) terminal_->write(held);
}

void Console::stream(std::string_view cp437, bool interpretEscapes) {
    Output out = begin();
    for (char ch : cp437) {
        const uint8_t c = uint8_t(ch);
        if (!escapeSequence_.empty()) {
            if (continueEscape(c, out)) continue;
        }
        if (c == escape && interpretEscapes) {
            escapeSequence_ = escape;
        } else if (isStreamControl(c)) {
            out.control(std::string(1, ch));
        } else {
            out.glyph(c);
        }
    }
    send(out);
}

// Adds `c` to the escape sequence under way; false when `c` is to be shown
// on its own. As on the DOS driver, only ESC [ starts a sequence: ESC before
// anything else shows its glyph, so no string or reset sequence can reach
// the terminal. A sequence broken off by a byte that cannot belong to it is
// dropped.
bool Console::continueEscape(uint8_t c, Output& out) {
    if (escapeSequence_.size() == 1 && c != '[') {
        escapeSequence_.clear();
        out.glyph(uint8_t(escape));
        return false;
    }
    if (c < 0x20 || c > 0x7E || escapeSequence_.size() >= longestEscapeSequence) {
        escapeSequence_.clear();
        return false;
    }
    escapeSequence_ += char(c);
    if (escapeSequence_.size() > 2 && c >= 0x40) {
        finishEscape(out);
        escapeSequence_.clear();
    }
    return true;
}

// Sends a whole CSI sequence, doing as the DOS ANSI driver did where
// terminals differ from it.
void Console::finishEscape(Output& out) {
    const char command = escapeSequence_.back();
    // The driver ignored every command it did not know, and so does the
    // console: a terminal may do something else with them, and the screen
    // model never finishes a repeat (ESC [ b) with nothing before it, and
    // crashes on more than 16 parameters. The
    // report of the position (n) is left out too, because a terminal answers
    // it by typing into the keyboard, where the answer would arrive as keys.
    if (driverCommands.find(command) == std::string_view::npos || !hasDriverParameters(escapeSequence_)) return;
    const bool savePosition = escapeSequence_ == "\x1b[s";
    const bool restorePosition = escapeSequence_ == "\x1b[u";
    if (savePosition || restorePosition) {
        // The driver kept the position alone (not the colour, as ESC 7 does);
        // read it from the model once the model has caught up.
        model_->feed(out.model);
        out.model.clear();
        if (savePosition) savedPosition_ = {model_->cursorRow(), model_->cursorColumn()};
        if (restorePosition) out.control(cursorTo(savedPosition_.first, savedPosition_.second));
        return;
    }
    out.control(escapeSequence_);
    // The driver homed the cursor when it cleared the screen.
    if (escapeSequence_ == "\x1b[2J") out.control("\x1b[H");
}

void Console::write(std::string_view cp437) { stream(cp437, true); }

// The console's own colour is not the stream's: what write() shows keeps
// the colours its own sequences set, as the caller's screen does.
void Console::print(std::string_view cp437) {
    const std::string streamPen = model_->penSgr();
    Output out = begin();
    out.control(attributeSgr(colour_));
    send(out);
    stream(cp437, false);
    out = begin();
    out.control(streamPen);
    send(out);
}

void Console::putCell(int row, int column, uint8_t character, uint8_t attribute) {
    putText(row, column, std::string_view(reinterpret_cast<const char*>(&character), 1), attribute);
}

void Console::putText(int row, int column, std::string_view cp437, uint8_t attribute) {
    if (row < 1 || row > screenRows || column < 1 || column > screenColumns || cp437.empty()) return;
    const size_t fits = size_t(screenColumns - column + 1);
    Output out = begin();
    const std::string restoreCursor = cursorTo(model_->cursorRow(), model_->cursorColumn());
    const std::string restorePen = model_->penSgr();
    out.control(cursorTo(row, column) + attributeSgr(attribute));
    for (char c : cp437.substr(0, fits)) out.glyph(uint8_t(c));
    out.control(restoreCursor + restorePen);
    send(out);
}

void Console::moveCursor(int row, int column) {
    const std::pair<int, int> place{std::clamp(row, 1, screenRows), std::clamp(column, 1, screenColumns)};
    if (placedAt_ == place) return;
    Output out = begin();
    out.control(cursorTo(place.first, place.second));
    send(out);
    if (!hidden_) placedAt_ = place;
}

int Console::cursorRow() const { return model_->cursorRow(); }
int Console::cursorColumn() const { return model_->cursorColumn(); }

void Console::setCursorVisible(bool visible) {
    Output out = begin();
    out.control(visible ? "\x1b[?25h" : "\x1b[?25l");
    send(out);
}

void Console::setWindow(int top, int bottom) {
    top = std::clamp(top, 1, screenRows);
    bottom = std::clamp(bottom, top, screenRows);
    windowTop_ = top;
    windowBottom_ = bottom;
    // Setting the region homes the cursor; the console keeps it where it was.
    Output out = begin();
    out.control("\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r" +
                cursorTo(model_->cursorRow(), model_->cursorColumn()));
    send(out);
}

void Console::setColour(int foreground, int background) {
    const bool blink = (foreground & 0x90) != 0;
    colour_ = uint8_t((foreground & 0x0F) | ((background & 0x07) << 4) | (blink ? 0x80 : 0));
}

void Console::clearWindow() {
    Output out = begin();
    out.control(attributeSgr(colour_));
    for (int row = windowTop_; row <= windowBottom_; ++row) out.control(cursorTo(row, 1) + "\x1b[2K");
    out.control(cursorTo(windowTop_, 1) + model_->penSgr());
    send(out);
}

void Console::bell() {
    if (!hidden_) show("\a");
}

void Console::blankTerminal() {
    placedAt_.reset();
    show(attributeSgr(0x07) + "\x1b[r\x1b[?25l\x1b[2J\x1b[H");
}

void Console::putBack(std::string key) { keysPutBack_.push_back(std::move(key)); }

std::string Console::readKey() {
    if (keysPutBack_.empty()) return readTypedKey();
    std::string key = std::move(keysPutBack_.front());
    keysPutBack_.pop_front();
    return key;
}

std::string Console::readTypedKey() {
    if (!terminal_) return "";
    pendingKeys_ += terminal_->readAvailable();
    while (!pendingKeys_.empty()) {
        KeyStep step = decodeKey(pendingKeys_, terminal_->utf8(), false);
        // The rest of a sequence follows its start within moments; when
        // nothing comes, the bytes so far are all there is.
        while (step.kind == KeyStep::Kind::needMore) {
            const bool more = terminal_->waitForBytes(keySequenceGapMs);
            if (more) pendingKeys_ += terminal_->readAvailable();
            step = decodeKey(pendingKeys_, terminal_->utf8(), !more);
        }
        pendingKeys_.erase(0, step.used);
        if (step.kind == KeyStep::Kind::key) return step.key;
    }
    return "";
}

Cell Console::cell(int row, int column) const { return model_->cell(row, column); }

std::string Console::rowText(int row) const {
    std::string text;
    for (int column = 1; column <= screenColumns; ++column) text += char(model_->cell(row, column).character);
    return text;
}

ScreenCells Console::snapshot() const {
    ScreenCells cells{};
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            const Cell c = model_->cell(row, column);
            cells[(row - 1) * screenColumns + column - 1] = uint16_t(c.character | (c.attribute << 8));
        }
    }
    return cells;
}

void Console::suspend() {
    placedAt_.reset();
    if (!terminal_) return;
    flushBatch();
    // The shell gets a plain, whole, clean screen.
    terminal_->write("\x1b[0m\x1b[r\x1b[?25h\x1b[2J\x1b[H");
    terminal_->restoreMode();
}

void Console::resume() {
    if (!terminal_) return;
    terminal_->enterRawMode();
    show(repaint());
}

// The terminal's bytes that show the model again as it stands: every cell,
// the window, the cursor and its visibility, and the pen.
std::string Console::repaint() const {
    Output out = begin();
    for (int row = 1; row <= screenRows; ++row) {
        out.control(cursorTo(row, 1));
        int shownAttribute = -1;
        for (int column = 1; column <= screenColumns; ++column) {
            const Cell c = model_->cell(row, column);
            if (c.attribute != shownAttribute) out.control(attributeSgr(c.attribute));
            shownAttribute = c.attribute;
            out.glyph(c.character);
        }
    }
    out.control("\x1b[" + std::to_string(windowTop_) + ";" + std::to_string(windowBottom_) + "r");
    out.control(cursorTo(model_->cursorRow(), model_->cursorColumn()));
    out.control(model_->cursorVisible() ? "\x1b[?25h" : "\x1b[?25l");
    out.control(model_->penSgr());
    return out.terminal;
}

}  // namespace platform
