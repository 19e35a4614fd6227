// Terminal keys to the manager's keys.
#pragma once

#include "screen/session.h"

namespace scrmgr {

struct KeyPress {
    Key key = Key::Other;
    char ch = 0;          // Key::Char: the character typed (printable ASCII)
    bool resize = false;  // the terminal changed size
};

// One ncurses input: `function_key` when wget_wch returned KEY_CODE_YES,
// `code` the key code or character, `right_button` when a mouse event was the
// right button (pressed or clicked).
KeyPress map_key(bool function_key, unsigned code, bool right_button = false);

}  // namespace scrmgr
