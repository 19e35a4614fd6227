// Screen-manager channel: command framing byte for byte, and the reply
// readers (padding, cutting, closed console, replies that are not numbers).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "io/records.h"
#include "run/screen.h"

namespace {

std::string framed(const std::string& text) { return std::string(" \x13\xFF\x01") + text + "\x01\r\n"; }

TEST(ScreenCommand, FramingByteForByte) {
    std::istringstream in;
    std::ostringstream out;
    run::Console con{in, out};
    run::send(con, "MESSAGE, ");
    const std::string bytes = out.str();
    const std::string expected = {' ', '\x13', '\xFF', '\x01', 'M', 'E', 'S', 'S', 'A', 'G', 'E', ',', ' ', '\x01', '\r', '\n'};
    EXPECT_EQ(bytes, expected);
}

TEST(ScreenCommand, ArgumentForms) {
    // An integer always takes 11 columns, right-justified.
    EXPECT_EQ(run::with_int("menu,-,", 1), "menu,-," + std::string(10, ' ') + "1");
    EXPECT_EQ(run::with_int("MODE,", 3), "MODE,          3");
    EXPECT_EQ(run::with_int("display,list,", -12), "display,list,        -12");
    // A real in the free real form: leading blanks, then a number that reads
    // back to the value.
    const std::string r = run::with_real("display,min,=", 150.0);
    ASSERT_EQ(r.rfind("display,min,=", 0), 0u);
    const std::string num = r.substr(13);
    EXPECT_EQ(num.front(), ' ');
    EXPECT_DOUBLE_EQ(io::parse_F(num, 0).value(), 150.0);

    // A character value keeps its trailing blanks inside the frame.
    std::istringstream in;
    std::ostringstream out;
    run::Console con{in, out};
    run::send(con, "display,copyfile,=" + io::pad("RUN1.DAT", 12));
    EXPECT_EQ(out.str(), framed("display,copyfile,=RUN1.DAT    "));
}

TEST(ScreenCommand, InitScreenRecords) {
    std::istringstream in;
    std::ostringstream out;
    run::Console con{in, out};
    run::init_screen(con);
    EXPECT_EQ(out.str(), framed("LIBRARY,SCREENS.LBR") + framed("MODE,          3") + framed("USE,HSDISP.AID") +
                             framed("exit,ret=v"));
    EXPECT_TRUE(in.good());  // nothing is read
}

TEST(ScreenCommand, PlainLineIsUnframed) {
    std::istringstream in;
    std::ostringstream out;
    run::Console con{in, out};
    run::plain_line(con, "Completed Case.dat read/checking: files =" + io::free_int(7));
    EXPECT_EQ(out.str(), " Completed Case.dat read/checking: files =          7\r\n");
}

TEST(ScreenReply, TextFormatsArePaddedOrCut) {
    struct Case {
        const char* line;
        int width;
        const char* expected;
    };
    const Case cases[] = {
        {"FK2", 3, "FK2"},  {"FK", 3, "FK "},  {"", 3, "   "},   {"FK2XYZ", 3, "FK2"},
        {"FK2\r", 3, "FK2"}, {"y", 1, "y"},    {"", 1, " "},     {"RUN1.DAT", 12, "RUN1.DAT    "},
        {"ABCDEFGHIJKLMN", 12, "ABCDEFGHIJKL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::istringstream in(std::string(c.line) + "\n");
        std::ostringstream out;
        run::Console con{in, out};
        const run::Reply r = run::read_A(con, c.width);
        EXPECT_FALSE(r.closed);
        EXPECT_EQ(r.text, c.expected);
    }
}

TEST(ScreenReply, NumericFormats) {
    struct Case {
        const char* line;
        char kind;  // 'I' I2, 'F' F7.2, 'G' F8.0
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"3", 'I', true, 3},        {" 3", 'I', true, 3},     {"12", 'I', true, 12},
        {"123", 'I', true, 12},     {"", 'I', true, 0},       {"-1", 'I', true, -1},
        {"x", 'I', false, 0},       {"4a", 'I', false, 0},    {"2\r", 'I', true, 2},
        // Minutes typed as digits are whole minutes; a typed point is kept.
        {"90", 'F', true, 90.0},    {"150.5", 'F', true, 150.5}, {"1.5E2", 'F', true, 150.0},
        {"  150.000", 'F', true, 150.0},  // only the first 7 columns are read
        {"", 'F', true, 0.0},       {"abc", 'F', false, 0.0},  {"12x", 'F', false, 0.0},
        {"500", 'G', true, 500.0},  {"650.", 'G', true, 650.0}, {"xyz", 'G', false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.kind) + ":" + c.line);
        std::istringstream in(std::string(c.line) + "\n");
        std::ostringstream out;
        run::Console con{in, out};
        const run::Reply r = c.kind == 'I' ? run::read_I2(con) : c.kind == 'F' ? run::read_F(con, 7, 2)
                                                                               : run::read_F(con, 8, 0);
        EXPECT_FALSE(r.closed);
        EXPECT_EQ(r.ok, c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(c.kind == 'I' ? r.i : r.r, c.value);
        }
    }
}

TEST(ScreenReply, ClosedConsoleAnswersAtOnceAndStaysClosed) {
    // The last line may lack its line end; after it every reply is closed.
    std::istringstream in("FK2");
    std::ostringstream out;
    run::Console con{in, out};
    const run::Reply first = run::read_A(con, 3);
    EXPECT_FALSE(first.closed);
    EXPECT_EQ(first.text, "FK2");
    EXPECT_FALSE(con.closed);

    for (int k = 0; k < 3; ++k) {
        const run::Reply a = run::read_A(con, 3);
        EXPECT_TRUE(a.closed);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.text, run::kConsoleClosed);
        EXPECT_TRUE(run::read_I2(con).closed);
        const run::Reply f = run::read_F(con, 7, 2);
        EXPECT_TRUE(f.closed);
        EXPECT_FALSE(f.ok);
    }
    EXPECT_TRUE(con.closed);
    // Input that arrives after the end is not taken: closed stays closed.
    in.clear();
    in.str("1\n");
    EXPECT_TRUE(run::read_I2(con).closed);
}

}  // namespace
