// Command parsing (every word, case-blind, numbers with leading blanks) and
// the reply formats.
#include "screen/command.h"

#include <gtest/gtest.h>

namespace {

using scrmgr::parse_command;
using scrmgr::Word;

TEST(Command, Words) {
    const std::pair<const char*, Word> cases[] = {
        {"LIBRARY,SCREENS.LBR", Word::Library}, {"MODE,          3", Word::Mode}, {"mode,3", Word::Mode},
        {"USE,HSDISP.AID", Word::Use},          {"use,END.AID", Word::Use},      {"open,limit.aid", Word::Open},
        {"OPEN,END-2.AID", Word::Open},         {"merge,end-1ti.aid", Word::Merge}, {"close", Word::Close},
        {"CLOSE", Word::Close},                 {"exit,ret=v", Word::Exit},      {"mouse,r=ret", Word::Mouse},
        {"display,clim,=   10.0000", Word::Display}, {"select,-,clim", Word::Select}, {"screen", Word::Screen},
        {"screen,RC", Word::Screen},            {"recover,cdnew", Word::Recover}, {"menu", Word::Menu},
        {"menu,-,          1", Word::Menu},     {"MESSAGE, ", Word::Message},     {"sup,list,1", Word::Sup},
        {"sdown,list,1", Word::Sdown},          {"Frobnicate,1", Word::Unknown},
    };
    for (const auto& [text, word] : cases) {
        SCOPED_TRACE(text);
        const scrmgr::Command c = parse_command(text);
        EXPECT_EQ(c.word, word);
        EXPECT_EQ(c.error.empty(), word != Word::Unknown) << c.error;
    }
}

TEST(Command, Arguments) {
    auto c = parse_command("MODE,          3");
    EXPECT_EQ(c.number, 3);
    c = parse_command("menu,-,          2");
    EXPECT_TRUE(c.has_number);
    EXPECT_EQ(c.number, 2);
    c = parse_command("display,copyfile,=RUN1.DAT    ");
    EXPECT_EQ(c.name, "COPYFILE");
    EXPECT_EQ(c.value, "RUN1.DAT    ");
    c = parse_command("display,list,          3,=CASE3.DAT     CASE3.PLT   ");
    EXPECT_EQ(c.name, "LIST");
    EXPECT_EQ(c.number, 3);
    EXPECT_EQ(c.value, "CASE3.DAT     CASE3.PLT   ");
    c = parse_command("message,Enter NEW LIMIT >       10.0000");
    EXPECT_EQ(c.value, "Enter NEW LIMIT >       10.0000");
    c = parse_command("message,USER SUPPLIED DATA FILENAME MAY ONLY BE USED AS      A PLOT FILENAME");
    EXPECT_EQ(c.value, "USER SUPPLIED DATA FILENAME MAY ONLY BE USED AS      A PLOT FILENAME");
    c = parse_command("select,+,copyfile,pltfile");
    EXPECT_TRUE(c.editable);
    EXPECT_EQ(c.fields, (std::vector<std::string>{"COPYFILE", "PLTFILE"}));
    c = parse_command("select,-,*");
    EXPECT_FALSE(c.editable);
    EXPECT_EQ(c.fields, (std::vector<std::string>{"*"}));
    c = parse_command("exit,ESC=A,FK9=A,ret=N,PGU=A,PGD=A,UPA=P,DNA=N");
    ASSERT_EQ(c.exits.size(), 7u);
    EXPECT_EQ(c.exits[2], std::make_pair(scrmgr::KeyName::RET, 'N'));
    EXPECT_EQ(c.exits[5], std::make_pair(scrmgr::KeyName::UPA, 'P'));
    c = parse_command("sdown,list,          2");
    EXPECT_EQ(c.number, 2);
}

TEST(Command, BadArgumentsAreNamed) {
    EXPECT_NE(parse_command("display,clim").error.find("',='"), std::string::npos);
    EXPECT_NE(parse_command("exit,ret=q").error.find("ret=q"), std::string::npos);
    EXPECT_NE(parse_command("mode,three").error.find("not a number"), std::string::npos);
    EXPECT_NE(parse_command("select,clim").error.find("'-' or '+'"), std::string::npos);
    EXPECT_NE(parse_command("display,list,x,=a").error.find("row"), std::string::npos);
}

TEST(Reply, Formats) {
    EXPECT_EQ(scrmgr::reply_I2(1), " 1");
    EXPECT_EQ(scrmgr::reply_I2(12), "12");
    EXPECT_EQ(scrmgr::reply_field("RUN1.DAT", 12), "RUN1.DAT    ");
    EXPECT_EQ(scrmgr::reply_field("TOOLONGNAME.DATX", 12), "TOOLONGNAME.");
    EXPECT_EQ(scrmgr::reply_field("", 1), " ");
    EXPECT_EQ(scrmgr::reply_field("20", 8), "20      ");      // F8.0 (cdnew)
    EXPECT_EQ(scrmgr::reply_field("90", 7), "90     ");        // F7.2 (min)
    EXPECT_EQ(scrmgr::reply_field("ON", 3), "ON ");            // A3 (windstat)
    EXPECT_EQ(scrmgr::reply_field("Y", 1), "Y");               // A1 (repans)
    for (std::size_t k = 0; k < scrmgr::kKeyNames; ++k)        // A3: every key name is three letters
        EXPECT_EQ(scrmgr::key_name(static_cast<scrmgr::KeyName>(k)).size(), 3u);
    EXPECT_EQ(scrmgr::reply_field("A\x01\x13" "B\r", 6), "A??B? ");
    EXPECT_EQ(scrmgr::key_name(scrmgr::KeyName::FK2), "FK2");
    EXPECT_EQ(scrmgr::parse_key_name(" pgd "), scrmgr::KeyName::PGD);
}

TEST(Reply, NumbersFitTheirField) {
    EXPECT_EQ(scrmgr::fit_number("      10.0000", 8), "10.0000");
    EXPECT_EQ(scrmgr::fit_number("      150.000", 7), "150.000");
    EXPECT_EQ(scrmgr::fit_number("   1234.56789", 7), "1234.57");
    EXPECT_EQ(scrmgr::fit_number("  1.23457E+07", 8), "12345700");
    EXPECT_EQ(scrmgr::fit_number("  1.23457E+12", 8), "1.23E+12");
    EXPECT_EQ(scrmgr::fit_number("abcdefghij", 4), "abcd");
}

}  // namespace
