// Terminal keys to the manager's keys. See keys.h.
#include "screen/keys.h"

#include <curses.h>

namespace scrmgr {

KeyPress map_key(bool function_key, unsigned code, bool right_button) {
    KeyPress k;
    if (function_key) {
        switch (code) {
        case KEY_F(2): k.key = Key::F2; break;
        case KEY_F(9): k.key = Key::F9; break;
        case KEY_UP: k.key = Key::Up; break;
        case KEY_DOWN: k.key = Key::Down; break;
        case KEY_PPAGE: k.key = Key::PgUp; break;
        case KEY_NPAGE: k.key = Key::PgDn; break;
        case KEY_BTAB: k.key = Key::BackTab; break;
        case KEY_LEFT: k.key = Key::Left; break;
        case KEY_RIGHT: k.key = Key::Right; break;
        case KEY_HOME: k.key = Key::Home; break;
        case KEY_END: k.key = Key::End; break;
        case KEY_BACKSPACE: k.key = Key::Backspace; break;
        case KEY_DC: k.key = Key::Delete; break;
        case KEY_ENTER: k.key = Key::Enter; break;
        case KEY_MOUSE: k.key = right_button ? Key::MouseRight : Key::Other; break;
        case KEY_RESIZE: k.resize = true; break;
        default: break;
        }
        return k;
    }
    switch (code) {
    case '\n':
    case '\r': k.key = Key::Enter; break;
    case 27: k.key = Key::Esc; break;
    case '\t': k.key = Key::Tab; break;
    case 127:
    case 8: k.key = Key::Backspace; break;
    default:
        if (code >= 0x20 && code < 0x7F) {
            k.key = Key::Char;
            k.ch = static_cast<char>(code);
        }
        break;
    }
    return k;
}

}  // namespace scrmgr
