// Streams no program should send: random bytes and random records made of
// the vocabulary's own pieces, with random keys in between. The manager must
// neither crash nor answer with anything but one printable line per question.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "screen/session.h"
#include "screen/splitter.h"

namespace {

bool printable(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    return true;
}

TEST(Hostile, RandomStreamsAndKeys) {
    std::ifstream f(std::string(DM_TEST_DATA) + "/SCREENS.LBR", std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    const scrmgr::Library lib = scrmgr::parse_library(text.str()).lib;
    const char* pieces[] = {"use,", "open,", "merge,", "close", "exit,", "display,", "select,", "screen", "recover,",
                            "menu,-,", "message,", "sup,", "sdown,", "list", ",=", ",", "-", "+", "*", "END.AID",
                            "end-2m.aid", "end-2mm.aid", "REPLQ.AID", "copyfile", "cdnew", "ret=n", "dna=p", "FK9=A",
                            "          5", "         -3", "99999999999", "\x01", "\x13\xFF\x01", "\r\n", "\xff"};
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        scrmgr::Session s;
        set_library(s, lib);
        scrmgr::Splitter sp;
        std::string bytes;
        for (int r = 0; r < 40; ++r) {
            bytes += " \x13\xFF\x01";
            const int n = 1 + static_cast<int>(rng() % 6);
            for (int i = 0; i < n; ++i) bytes += pieces[rng() % std::size(pieces)];
            if (rng() % 5 == 0) bytes += static_cast<char>(rng() % 256);
            bytes += "\x01\r\n";
        }
        std::vector<scrmgr::Item> items;
        for (std::size_t at = 0; at < bytes.size(); at += 1 + rng() % 64)
            feed(sp, std::string_view(bytes).substr(at, 1 + rng() % 64), items);
        finish(sp, items);
        for (const scrmgr::Item& it : items) {
            if (it.kind != scrmgr::Item::Command) continue;
            scrmgr::Outcome o = apply(s, scrmgr::parse_command(it.text));
            for (int k = 0; k < 8 && s.ask != scrmgr::Ask::None; ++k) {
                if (o.kind == scrmgr::Outcome::Reply) break;
                o = press(s, static_cast<scrmgr::Key>(rng() % 19), static_cast<char>(rng() % 256));
            }
            if (o.kind == scrmgr::Outcome::Reply) {
                ASSERT_TRUE(printable(o.text)) << o.text;
            }
            s.ask = scrmgr::Ask::None;  // a question left open: the next record goes on
        }
    }
}

}  // namespace
