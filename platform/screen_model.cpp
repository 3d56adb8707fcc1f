#include "platform/screen_model.h"

#include <vterm.h>

#include <utility>

#include "platform/cp437.h"

namespace platform {

namespace {

// A cell's colour as a PC colour number; `fallback` for the terminal's
// default colour and for direct RGB colours, which the PC never had.
int pcColour(const VTermColor& colour, int fallback) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return fallback;
    if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return fallback;
    return ansiPcColour(colour.indexed.idx);
}

uint8_t pcAttribute(const VTermColor& fg, const VTermColor& bg, bool bold, bool blink, bool reverse) {
    int foreground = pcColour(fg, 7);
    int background = pcColour(bg, 0);
    if (reverse) std::swap(foreground, background);
    // Bold is brightness, as on an ANSI driver; a bright background has no
    // bit of its own (bit 7 is blink), so it shows as its normal colour.
    if (bold) foreground |= 8;
    return uint8_t(foreground | ((background & 7) << 4) | (blink ? 0x80 : 0));
}

int noteTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* properties = static_cast<ScreenModel::Properties*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) properties->cursorVisible = value->boolean;
    return 1;
}

const VTermScreenCallbacks screenCallbacks = {
    nullptr, nullptr, nullptr, noteTermProp, nullptr, nullptr, nullptr, nullptr,
};

// The SGR parameter of a pen colour: `base` 30 or 40 for the normal
// colours, `base` + 60 for the bright ones, `base` + 9 for the default.
std::string colourParameter(const VTermColor& colour, int base, bool bold) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour) ||
        !VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15)
        return std::to_string(base + 9);
    int index = colour.indexed.idx;
    // Under bold the bright colour is what bold made of the normal one.
    if (index >= 8 && bold && base == 30) index -= 8;
    return std::to_string(index >= 8 ? base + 60 + index - 8 : base + index);
}

}  // namespace

ScreenModel::ScreenModel()
    : vterm_(vterm_new(screenRows, screenColumns)),
      state_(vterm_obtain_state(vterm_)),
      screen_(vterm_obtain_screen(vterm_)) {
    vterm_set_utf8(vterm_, 1);
    vterm_screen_set_callbacks(screen_, &screenCallbacks, &properties_);
    vterm_screen_reset(screen_, 1);
    vterm_state_set_bold_highbright(state_, 1);
}

ScreenModel::~ScreenModel() { vterm_free(vterm_); }

void ScreenModel::feed(std::string_view utf8) {
    if (!utf8.empty()) vterm_input_write(vterm_, utf8.data(), utf8.size());
}

Cell ScreenModel::cell(int row, int column) const {
    if (row < 1 || row > screenRows || column < 1 || column > screenColumns) return Cell{};
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
    Cell out;
    out.character = c.chars[0] == 0 ? uint8_t(' ') : unicodeToCp437(c.chars[0]);
    out.attribute = pcAttribute(c.fg, c.bg, c.attrs.bold, c.attrs.blink, c.attrs.reverse);
    return out;
}

int ScreenModel::cursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(state_, &pos);
    return pos.row + 1;
}

int ScreenModel::cursorColumn() const {
    VTermPos pos;
    vterm_state_get_cursorpos(state_, &pos);
    return pos.col + 1;
}

std::string ScreenModel::penSgr() const {
    VTermValue fg, bg, bold, blink, reverse, underline;
    vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &fg);
    vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &bg);
    vterm_state_get_penattr(state_, VTERM_ATTR_BOLD, &bold);
    vterm_state_get_penattr(state_, VTERM_ATTR_BLINK, &blink);
    vterm_state_get_penattr(state_, VTERM_ATTR_REVERSE, &reverse);
    vterm_state_get_penattr(state_, VTERM_ATTR_UNDERLINE, &underline);
    std::string sgr = "\x1b[0";
    if (bold.boolean) sgr += ";1";
    if (underline.number) sgr += ";4";
    if (blink.boolean) sgr += ";5";
    if (reverse.boolean) sgr += ";7";
    sgr.append(";").append(colourParameter(fg.color, 30, bold.boolean));
    sgr.append(";").append(colourParameter(bg.color, 40, false));
    return sgr + "m";
}

}  // namespace platform
