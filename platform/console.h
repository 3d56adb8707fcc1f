#pragma once
// The sysop's local console: an 80 x 25 text screen on a terminal, as the PC
// console was. Streamed writes behave as a console with an ANSI driver (CR,
// LF, BS, BEL and ESC keep their control meaning, every other byte shows its
// CP437 glyph); cell writes behave as the BIOS did and always show the glyph.
// Everything written also feeds a model of the 80 x 25 cells (character code
// and PC attribute) that the screen save copies and tests read.
//
// The console takes the terminal into raw mode and clears it when it is made,
// so that the terminal and the model start alike.
//
// Rows and columns are 1-based. Without a terminal (a handed-over line with
// no VANTRY_CONSOLE) the model is still kept but nothing is shown and no key
// ever arrives.
#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/terminal.h"

namespace platform {

struct Cell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
};

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;
using ScreenCells = std::array<uint16_t, screenRows * screenColumns>;  // low byte character, high byte attribute

class ScreenModel;

class Console {
public:
    explicit Console(Terminal* terminal);  // nullptr: no console terminal
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    bool present() const { return terminal_ != nullptr; }

    // Streamed output at the cursor ("CONS:"), ANSI sequences interpreted.
    void write(std::string_view cp437);
    // Streamed output of plain text at the cursor in the current colour.
    void print(std::string_view cp437);
    // A cell write: the glyph of `character` with `attribute`; the cursor
    // does not move.
    void putCell(int row, int column, uint8_t character, uint8_t attribute);
    // Cell writes from (row, column) on, cut at column 80; the cursor does
    // not move.
    void putText(int row, int column, std::string_view cp437, uint8_t attribute);

    void moveCursor(int row, int column);
    int cursorRow() const;
    int cursorColumn() const;
    void setCursorVisible(bool visible);
    // The scrolling text window, rows top to bottom.
    void setWindow(int top, int bottom);
    // The colour of print() and of the blanks the clears leave; what write()
    // shows keeps the colours of its own sequences.
    void setColour(int foreground, int background);
    // Blanks the text window in the current colour; cursor to its top left.
    void clearWindow();
    void bell();

    // Non-waiting: "", one character, or NUL followed by a PC scan code;
    // the keys put back come first.
    std::string readKey();
    // The same, of what was typed since, leaving the keys put back alone.
    std::string readTypedKey();
    // A key read while the door could not act on it (a transfer ran): the
    // next readKey gives it again, before anything typed after it.
    void putBack(std::string key);

    Cell cell(int row, int column) const;
    std::string rowText(int row) const;  // the 80 characters of a row, CP437
    ScreenCells snapshot() const;

    // Hands the terminal to the sysop's shell in its original mode, and back
    // (resume shows the model again as it stands).
    void suspend();
    void resume();

    // Output made while one of these lives with `hidden` set reaches the
    // model alone: with the local display off the terminal stays blank, and
    // the model still holds the screen the caller has.
    class Hidden {
    public:
        Hidden(Console& console, bool hidden) : console_(console), before_(console.hidden_) {
            console_.hidden_ = before_ || hidden;
        }
        ~Hidden() { console_.hidden_ = before_; }
        Hidden(const Hidden&) = delete;
        Hidden& operator=(const Hidden&) = delete;

    private:
        Console& console_;
        bool before_;
    };
    // Terminal output made while one of these lives goes out in one write
    // when the outermost ends: a screen drawn in many steps costs the
    // terminal one write, not one for every step. The model follows every
    // step at once, as ever. A terminal that fails fails at that write; when
    // a failure already ends the drawing, that one is reported.
    class Batch {
    public:
        explicit Batch(Console& console) : console_(console), failuresBefore_(std::uncaught_exceptions()) {
            ++console_.batchDepth_;
        }
        ~Batch() noexcept(false) {
            if (--console_.batchDepth_ > 0) return;
            if (std::uncaught_exceptions() == failuresBefore_) {
                console_.flushBatch();
                return;
            }
            try {
                console_.flushBatch();
            } catch (...) {
                // The failure under way is the one to report.
            }
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Console& console_;
        int failuresBefore_;
    };
    // Blanks the terminal alone, with the whole screen as its window, light
    // grey on black and the cursor hidden at the top left; the model keeps
    // its cells.
    void blankTerminal();

private:
    struct Output;
    Output begin() const;
    void send(const Output& out);
    void stream(std::string_view cp437, bool interpretEscapes);
    bool continueEscape(uint8_t c, Output& out);
    void finishEscape(Output& out);
    std::string repaint() const;
    void show(std::string_view bytes);
    void flushBatch();

    Terminal* terminal_;
    std::unique_ptr<ScreenModel> model_;
    std::string pendingKeys_;
    std::deque<std::string> keysPutBack_;
    std::string escapeSequence_;  // a CSI sequence of write() not finished yet
    std::pair<int, int> savedPosition_{1, 1};  // ESC [ s
    // Where the last output, a cursor move, left the cursor: moving there
    // again changes nothing, and the input engine asks for it on every pass.
    std::optional<std::pair<int, int>> placedAt_;
    uint8_t colour_ = 0x07;
    bool hidden_ = false;
    int batchDepth_ = 0;
    std::string batched_;  // terminal output held back by a Batch
    int windowTop_ = 1;
    int windowBottom_ = screenRows;
};

}  // namespace platform
