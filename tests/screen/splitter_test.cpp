// Record splitter: framings, whole and broken, in one piece and in pieces.
#include "screen/splitter.h"

#include <gtest/gtest.h>

namespace {

using scrmgr::Item;

std::string rec(const std::string& text) { return " \x13\xFF\x01" + text + "\x01\r\n"; }

std::string show(const std::vector<Item>& items) {
    std::string out;
    for (const Item& i : items) {
        out += i.kind == Item::Command ? "C:" : i.kind == Item::Plain ? "P:" : "B:";
        out += i.text.substr(0, 30) + "|";
    }
    return out;
}

struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
};

TEST(Splitter, Framings) {
    const std::string P = "\x13\xFF\x01";
    const Case cases[] = {
        {"one record", rec("MODE,          3"), "C:MODE,          3|"},
        {"LF only", " " + P + "use,END.AID\x01\n", "C:use,END.AID|"},
        {"no leading blank", P + "close\x01\r\n", "C:close|"},
        {"trailing blanks kept in the text", rec("display,copyfile,=RUN1.DAT    "), "C:display,copyfile,=RUN1.DAT    |"},
        {"plain line", " Completed Case.dat read/checking: files =          0\r\n",
         "P: Completed Case.dat read/check|"},
        {"empty line", "\r\n", "P:|"},
        {"no suffix", " " + P + "MESSAGE,half\r\n" + rec("close"), "B:record without its end byte 0x|C:close|"},
        {"0x01 inside", " " + P + "MESSAGE,a\x01" + "b\x01\r\n" + rec("close"), "B:record with a 0x01 byte inside|C:close|"},
        {"two records on one line", " " + P + "close\x01" + P + "mode,3\x01\r\n", "C:close|C:mode,3|"},
        {"plain text before a record", "PRESS" + P + "close\x01\r\n", "P:PRESS|C:close|"},
        {"overlong line, then a record", std::string(10000, 'x') + "\r\n" + rec("close"),
         "B:line longer than 4096 bytes dr|C:close|"},
        {"not UTF-8", std::string("\xff\xfe\r\n") + rec("close"), "P:\xff\xfe|C:close|"},
        {"empty command", rec(""), "C:|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole, then byte by byte: the pieces never change the items.
        scrmgr::Splitter whole;
        std::vector<Item> a;
        feed(whole, c.bytes, a);
        finish(whole, a);
        EXPECT_EQ(show(a), c.expected);
        scrmgr::Splitter bytes;
        std::vector<Item> b;
        for (char ch : c.bytes) feed(bytes, std::string_view(&ch, 1), b);
        finish(bytes, b);
        EXPECT_EQ(show(b), c.expected);
    }
}

TEST(Splitter, LastLineWithoutLineEndComesAtTheEnd) {
    scrmgr::Splitter s;
    std::vector<Item> out;
    feed(s, rec("close") + " \x13\xFF\x01menu,-,1\x01", out);
    EXPECT_EQ(show(out), "C:close|");
    finish(s, out);
    EXPECT_EQ(show(out), "C:close|C:menu,-,1|");
}

TEST(Splitter, OverlongLineSplitAcrossReadsIsDroppedOnce) {
    scrmgr::Splitter s;
    std::vector<Item> out;
    for (int i = 0; i < 10; ++i) feed(s, std::string(1000, 'y'), out);
    feed(s, "\n" + rec("close"), out);
    EXPECT_EQ(show(out), "B:line longer than 4096 bytes dr|C:close|");
}

}  // namespace
