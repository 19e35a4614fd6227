// Plot data file TSTDSPLT.DAT and the viewer's copy TSTDSPLT.cop: layout,
// read back to 6 significant digits whatever the line breaks, read errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "io/records.h"
#include "plot/plotfile.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

using support::slurp;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
        out.push_back(text.substr(start, p - start));
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return out;
}

// Values of a run of lines, blank-separated.
std::vector<double> values_of(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    std::vector<double> v;
    for (std::size_t i = from; i < to; ++i) {
        std::istringstream in(lines[i]);
        for (double x; in >> x;) v.push_back(x);
    }
    return v;
}

class PlotFile : public support::ScratchTest {
protected:
    void SetUp() override {
        support::ScratchTest::SetUp();
        d_.chem_code = "NOX";
        d_.n = 3;
        d_.contour_kind = 1;
        d_.release = plot::ReleaseKind::Plume;
        d_.amount = 12.3456789;
        d_.extent_x = 1234567.89;
        d_.extent_y = -0.000123456789;
        d_.plot_level = 5000.0;
        d_.wind_speed = 2.5;
        d_.hazard_area = 9.87654321e11;
        d_.max_hazard_distance = 314.159265;
        for (std::size_t i = 0; i < 3; ++i) {
            const double k = static_cast<double>(i) + 1.0;
            plot::PlotFootprint& a = d_.fp;
            a.left_x[i] = 100.0 / 3.0 * k;
            a.left_y[i] = -7.777777 * k;
            a.right_x[i] = 1.0e-5 / k;
            a.right_y[i] = -123456.789 * k;
            a.centre_x[i] = 0.0;
            a.centre_y[i] = 98765.4321 * k;
            a.half_width[i] = 0.5 * k;
            a.row_time[i] = 3600.0 * k + 0.123456;
        }
    }
    plot::PlotData d_;
};

// Read back within half a unit of the 6th significant digit.
void expect_6_digits(double got, double want, const char* what) {
    EXPECT_NEAR(got, want, 5.0e-6 * std::fabs(want)) << what;
}

TEST_F(PlotFile, WrittenValuesReadBackTo6SignificantDigits) {
    plot::write_plot_file(d_);
    const plot::PlotData r = plot::read_plot_file("TSTDSPLT.DAT");
    EXPECT_EQ(r.chem_code, "NOX");
    EXPECT_EQ(r.n, 3);
    EXPECT_EQ(r.n, 3);
    EXPECT_EQ(r.contour_kind, 1);
    EXPECT_EQ(r.release, plot::ReleaseKind::Plume);
    expect_6_digits(r.amount, d_.amount, "amount");
    expect_6_digits(r.extent_x, d_.extent_x, "extent_x");
    expect_6_digits(r.extent_y, d_.extent_y, "extent_y");
    expect_6_digits(r.plot_level, d_.plot_level, "plot_level");
    expect_6_digits(r.wind_speed, d_.wind_speed, "wind_speed");
    expect_6_digits(r.hazard_area, d_.hazard_area, "hazard_area");
    expect_6_digits(r.max_hazard_distance, d_.max_hazard_distance, "max_hazard_distance");
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i + 1);
        const plot::PlotFootprint &a = r.fp, &b = d_.fp;
        expect_6_digits(a.left_x[i], b.left_x[i], "left_x");
        expect_6_digits(a.left_y[i], b.left_y[i], "left_y");
        expect_6_digits(a.right_x[i], b.right_x[i], "right_x");
        expect_6_digits(a.right_y[i], b.right_y[i], "right_y");
        expect_6_digits(a.centre_x[i], b.centre_x[i], "centre_x");
        expect_6_digits(a.centre_y[i], b.centre_y[i], "centre_y");
        expect_6_digits(a.half_width[i], b.half_width[i], "half_width");
        expect_6_digits(a.row_time[i], b.row_time[i], "row_time");
    }
}

TEST_F(PlotFile, LayoutRecordsSpanSeveralLines) {
    // An earlier, longer file is replaced whole.
    { std::ofstream("tstdsplt.dat", std::ios::binary) << std::string(5000, 'x'); }
    plot::write_plot_file(d_);
    EXPECT_FALSE(fs::exists("TSTDSPLT.DAT"));
    const std::vector<std::string> lines = lines_of(slurp("tstdsplt.dat"));
    // Record 1 without a leading blank; record 2 (10 values) on two lines;
    // each row record (8 values) on two lines.
    ASSERT_EQ(lines.size(), 1u + 2u + 3u * 2u);
    EXPECT_EQ(lines[0], "NOX");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i][0], ' ') << "line " << i + 1;
        EXPECT_LE(lines[i].size(), 80u) << "line " << i + 1;
    }
    EXPECT_EQ(lines[1].substr(0, 34), "           3          1          1");
    EXPECT_EQ(values_of(lines, 1, 3).size(), 10u);
    for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(values_of(lines, 3 + 2 * r, 5 + 2 * r).size(), 8u);
}

TEST_F(PlotFile, ReaderTakesValuesAcrossLinesAndStartsEachRecordOnANewLine) {
    // Record 2 over five lines (one with a bare LF); row 1 one value per line,
    // with commas and a ninth value on its last line, which row 2 must not take.
    std::ofstream("plot.plt", std::ios::binary)
        << "HFX\r\n 2 0\r\n 1\r\n 10.5 100 200\r\n 5, 2.5, 50\n 75\r\n"
        << " 1\r\n2\r\n3,\r\n4\r\n5\r\n6\r\n7\r\n8 99\r\n"
        << " 9 10 11 12 13 14\r\n 15 16\r\n";
    const plot::PlotData r = plot::read_plot_file("plot.plt");
    EXPECT_EQ(r.chem_code, "HFX");
    EXPECT_EQ(r.n, 2);
    EXPECT_EQ(r.contour_kind, 0);
    EXPECT_EQ(r.release, plot::ReleaseKind::Plume);
    EXPECT_EQ(r.amount, 10.5);
    EXPECT_EQ(r.max_hazard_distance, 75.0);
    EXPECT_EQ(r.fp.left_x[0], 1.0);
    EXPECT_EQ(r.fp.row_time[0], 8.0);
    EXPECT_EQ(r.fp.left_x[1], 9.0);
    EXPECT_EQ(r.fp.row_time[1], 16.0);
}

TEST_F(PlotFile, MissingShortOrBadFileIsAFileError) {
    struct Case {
        const char* what;
        const char* content;  // nullptr: no file
        const char* in_message;
    };
    const Case cases[] = {
        {"missing", nullptr, "TSTDSPLT.DAT"},
        {"empty", "", "TSTDSPLT.DAT"},
        {"record 2 short", "NOX\r\n 1 0 1 2.0 3.0\r\n", "TSTDSPLT.DAT"},
        {"row short", "NOX\r\n 1 0 1 1 1 1 1 1 1 1\r\n 1 2 3 4 5 6 7\r\n", "TSTDSPLT.DAT"},
        {"row missing", "NOX\r\n 2 0 1 1 1 1 1 1 1 1\r\n 1 2 3 4 5 6 7 8\r\n", "TSTDSPLT.DAT"},
        {"bad value", "NOX\r\n 1 0 1 1 1 1 1 1 1 1\r\n 1 2 3 4 x5 6 7 8\r\n", "record 3"},
        {"bad count", "NOX\r\n 1.5 0 1 1 1 1 1 1 1 1\r\n", "record 2"},
        {"count past 100", "NOX\r\n 101 0 1 1 1 1 1 1 1 1\r\n", "101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove("TSTDSPLT.DAT");
        if (c.content) std::ofstream("TSTDSPLT.DAT", std::ios::binary) << c.content;
        try {
            plot::read_plot_file("TSTDSPLT.DAT");
            ADD_FAILURE() << "no error";
        } catch (const io::FileError& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find("TSTDSPLT.DAT"), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.in_message), std::string::npos) << msg;
        }
    }
}

TEST_F(PlotFile, CopyRowsDependOnTheReleaseKind) {
    struct Case {
        std::int32_t flag;
        std::size_t per_row;  // values per row record
    };
    for (const Case c : {Case{1, 5}, Case{0, 6}, Case{2, 0}}) {
        SCOPED_TRACE(testing::Message() << "flag " << c.flag);
        d_.release = static_cast<plot::ReleaseKind>(c.flag);
        plot::write_plot_copy(d_);
        const std::vector<std::string> lines = lines_of(slurp("TSTDSPLT.cop"));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "NOX");
        EXPECT_EQ(values_of(lines, 1, 3).size(), 10u);
        const std::vector<double> rows = values_of(lines, 3, lines.size());
        ASSERT_EQ(rows.size(), 3 * c.per_row);
        if (c.per_row == 0) continue;
        EXPECT_EQ(lines.size(), 3u + 3u);  // each row record fits one line
        const plot::PlotFootprint& a = d_.fp;
        for (std::size_t i = 0; i < 3; ++i) {
            const double* row = &rows[i * c.per_row];
            const std::vector<double> want =
                c.flag == 1 ? std::vector<double>{a.left_x[i], a.left_y[i], a.right_x[i], a.right_y[i], a.row_time[i]}
                            : std::vector<double>{a.centre_x[i], a.centre_y[i], a.right_x[i], a.right_y[i],
                                                  a.half_width[i], a.row_time[i]};
            for (std::size_t k = 0; k < want.size(); ++k) expect_6_digits(row[k], want[k], "copy value");
        }
    }
}

}  // namespace
