/*
 * Turns the CSV files of a policy's runs into chart figures, and a whole output folder into one
 * HTML page. ReadRuns loads the tables, WriteCharts builds one figure per chart from them and
 * saves it twice, as SVG and as PNG. WriteIndex takes no tables from its caller: it finds the
 * policy folders on disk and reads their CSV files again, so folders left by earlier calls appear
 * too. It therefore has to run after the charts and speed.txt are written. Failures come back as
 * false with a message in `error`.
 */
#include "Report.h"

#include "Figure.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace sim {

namespace fs = std::filesystem;

namespace {

// The stream is closed before it is tested, because buffered text may reach the disk only on
// close; a full disk would go unnoticed if the test came first.
bool WriteText(const fs::path& file, const std::string& text, std::string& error) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

// Splits at every comma; quotes have no special meaning. "a,,b" gives three fields with an empty
// one in the middle.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ','))
        fields.push_back(field);
    // getline yields nothing after a final comma, so the empty last field is added by hand: "a,b,"
    // must give three fields, or ReadTable would reject the row for its field count.
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

// Escapes text for element content and for attributes in double quotes. It works in one pass over
// the input, so the ampersands it adds are not escaped again: "a<b" becomes "a&lt;b". Single
// quotes stay as they are, so attributes built with it must keep double quotes.
std::string Html(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

std::string Fixed(double v, int decimals) {
    std::ostringstream out;
    out.precision(decimals);
    out << std::fixed << v;
    return out.str();
}

// One series per run, one dot per level row. A column missing from the CSV gives index -1, which
// Number turns into 0, so the chart shows zeros and no error is raised.
Figure TimePerLevel(const std::string& policy, const std::vector<RunTables>& runs) {
    Figure f;
    f.title = "Time per level (" + policy + ")";
    f.xLabel = "level (shown number)";
    f.yLabel = "time to complete (game s)";
    f.integerX = true;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Table& t = runs[i].levels;
        // The colour follows the run's position in `runs`, not its number. The charts that draw
        // one line per run all do this, so a run keeps its colour from chart to chart.
        Series s{"run " + std::to_string(runs[i].run), PaletteColor(i), {}, false, true, 2.f};
        const int level = t.Column("level"), seconds = t.Column("seconds");
        for (std::size_t r = 0; r < t.rows.size(); ++r)
            s.points.emplace_back(t.Number(r, level), t.Number(r, seconds));
        f.series.push_back(std::move(s));
    }
    return f;
}

// Same shape as TimePerLevel but from the timeline table, with seconds divided by 60 for the
// minutes axis. Dots are off and the line is thinner, as there is a point for every sample.
Figure MoneyOverTime(const std::string& policy, const std::vector<RunTables>& runs) {
    Figure f;
    f.title = "Money over game time (" + policy + ")";
    f.xLabel = "game time (min)";
    f.yLabel = "balance (coins)";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Table& t = runs[i].timeline;
        Series s{"run " + std::to_string(runs[i].run), PaletteColor(i), {}, false, false, 1.5f};
        const int seconds = t.Column("seconds"), money = t.Column("money");
        for (std::size_t r = 0; r < t.rows.size(); ++r)
            s.points.emplace_back(t.Number(r, seconds) / 60.0, t.Number(r, money));
        f.series.push_back(std::move(s));
    }
    return f;
}

// Shows the first run only, because each upgrade already takes a line of its own. The lines hold
// their value between samples, since a level jumps and does not slope.
Figure UpgradesOverTime(const std::string& policy, const std::vector<RunTables>& runs) {
    Figure f;
    f.title = "Upgrade levels over game time (" + policy + ", run " +
              std::to_string(runs.empty() ? 0 : runs.front().run) + ")";
    f.xLabel = "game time (min)";
    f.yLabel = "upgrade level";
    f.integerY = true;
    // Must come before front(), which is undefined on an empty vector; the title above guards
    // against the same case and shows run 0.
    if (runs.empty()) return f;
    const Table& t = runs.front().timeline;
    const int seconds = t.Column("seconds");
    // Counts upgrade columns only. Using the column index `c` would skip palette entries for the
    // other columns.
    std::size_t colour = 0;
    for (std::size_t c = 0; c < t.header.size(); ++c) {
        const std::string& name = t.header[c];
        // rfind with start position 0 can match only at the beginning, so this is a prefix test.
        // The 8 in substr below is the length of "upgrade_": "upgrade_speed" is drawn as "speed".
        // Both must change together.
        if (name.rfind("upgrade_", 0) != 0) continue;
        Series s{name.substr(8), PaletteColor(colour++), {}, true, false, 2.f};
        for (std::size_t r = 0; r < t.rows.size(); ++r)
            s.points.emplace_back(t.Number(r, seconds) / 60.0, t.Number(r, static_cast<int>(c)));
        f.series.push_back(std::move(s));
    }
    return f;
}

// `placements` is read as a running total, so the count in a window is the total at its end minus
// the total at its start, scaled to ten minutes. With an end at 1500 s the last window is 1200 to
// 1500 s: 3 placements there are drawn as 3 * 600 / 300 = 6, at minute 22.5.
Figure PlacementsPerTenMinutes(const std::string& policy, const std::vector<RunTables>& runs) {
    constexpr double Window = 600.0;
    Figure f;
    f.title = "Ad placements per ten minutes (" + policy + ")";
    f.xLabel = "game time, middle of each 10-min window (min)";
    f.yLabel = "placements shown (per 10 game min)";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Table& t = runs[i].timeline;
        Series s{"run " + std::to_string(runs[i].run), PaletteColor(i), {}, false, true, 2.f};
        const int seconds = t.Column("seconds"), placements = t.Column("placements");
        // Without rows there is no last sample to take the end from, and rows.size() - 1 would
        // wrap around. The run is left out of the chart; the other runs keep their colours.
        if (t.rows.empty()) continue;
        const double end = t.Number(t.rows.size() - 1, seconds);
        // Placements at the last sample at or before `when`.
        auto at = [&](double when) {
            double count = 0;
            for (std::size_t r = 0; r < t.rows.size() && t.Number(r, seconds) <= when + 1e-6; ++r)
                count = t.Number(r, placements);
            return count;
        };
        for (double from = 0; from < end; from += Window) {
            const double to = std::min(from + Window, end);
            // A short tail says little; scale a window of at least a minute to the full ten.
            if (to - from < 60.0 && from > 0) break;
            s.points.emplace_back((from + to) / 2.0 / 60.0, (at(to) - at(from)) * Window / (to - from));
        }
        f.series.push_back(std::move(s));
    }
    return f;
}

// One row of the index's summary table. A worstRatioLevel of 0 means that no ratio was found,
// which the page shows as "-".
struct PolicySummary {
    int runs = 0;
    int levels = 0;
    double meanMinutes = 0;
    double worstRatio = 0;
    int worstRatioLevel = 0;
    /// Earliest level with a purchase in any run (0: none), and levels from 2 on whose arrival
    /// balance could not pay the cheapest upgrade, over all runs.
    int firstPurchaseLevel = 0;
    int shortArrivals = 0;
    std::string speed;
};

// Goes through the level tables once and gathers sums, minima and maxima over all runs. With no
// runs the loop is skipped, so the division by runs.size() inside it cannot be by zero.
PolicySummary Summarise(const fs::path& dir, const std::vector<RunTables>& runs) {
    PolicySummary p;
    p.runs = static_cast<int>(runs.size());
    for (const auto& run : runs) {
        const Table& t = run.levels;
        const int seconds = t.Column("seconds"), level = t.Column("level");
        const int purchases = t.Column("purchases"), arrival = t.Column("money_on_arrival"),
                  cheapest = t.Column("cheapest_upgrade_on_arrival");
        double total = 0;
        for (std::size_t r = 0; r < t.rows.size(); ++r) {
            total += t.Number(r, seconds);
            const int shown = static_cast<int>(t.Number(r, level));
            if (t.Number(r, purchases) > 0 && (p.firstPurchaseLevel == 0 || shown < p.firstPurchaseLevel))
                p.firstPurchaseLevel = shown;
            // Level 1 is left out, and so is a row with a negative cheapest price. A balance equal
            // to the price can pay it, so the comparison is strict.
            if (shown >= 2 && t.Number(r, cheapest) >= 0 && t.Number(r, arrival) < t.Number(r, cheapest))
                ++p.shortArrivals;
            // Compares a level with the one before it in the same run: 40 s followed by 100 s
            // gives 2.5. The first row has no predecessor, and a predecessor of 0 s is skipped to
            // avoid dividing by zero. On a tie the ratio found first stays.
            if (r > 0 && t.Number(r - 1, seconds) > 0) {
                const double ratio = t.Number(r, seconds) / t.Number(r - 1, seconds);
                if (ratio > p.worstRatio) {
                    p.worstRatio = ratio;
                    p.worstRatioLevel = static_cast<int>(t.Number(r, level));
                }
            }
        }
        p.levels = std::max(p.levels, static_cast<int>(t.rows.size()));
        // Adds each run's share of the mean: two runs of 1200 s and 1800 s add 10 and 15, giving
        // 25 minutes.
        p.meanMinutes += total / 60.0 / static_cast<double>(runs.size());
    }
    // The parent process writes this one line after the runs. If the file is missing, getline
    // fails and the text stays empty.
    std::ifstream speed(dir / "speed.txt");
    std::getline(speed, p.speed);
    return p;
}

} // namespace

// With duplicate names the first column wins. Callers may pass -1 straight on to Number, which
// accepts it.
int Table::Column(const std::string& name) const {
    const auto it = std::find(header.begin(), header.end(), name);
    return it == header.end() ? -1 : static_cast<int>(it - header.begin());
}

// Out-of-range rows and columns give 0 as well, so callers need no checks of their own. stod
// throws both for text without a number and for one out of range; it reads only the leading
// number, so "12abc" gives 12.
double Table::Number(std::size_t row, int column) const {
    if (column < 0 || row >= rows.size() || static_cast<std::size_t>(column) >= rows[row].size()) return 0.0;
    try {
        return std::stod(rows[row][static_cast<std::size_t>(column)]);
    } catch (...) {
        return 0.0;
    }
}

// Rejects a row whose field count differs from the header's, so column indexes found in the header
// hold for every row kept. After a failure `table` may hold the rows read so far.
bool ReadTable(const fs::path& file, Table& table, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    table = {};
    std::string line;
    if (!std::getline(in, line) || line.empty()) {
        error = file.string() + " has no header line";
        return false;
    }
    table.header = Split(line);
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) continue;
        auto fields = Split(line);
        if (fields.size() != table.header.size()) {
            error = file.string() + ":" + std::to_string(number) + ": " + std::to_string(fields.size()) +
                    " fields where the header names " + std::to_string(table.header.size());
            return false;
        }
        table.rows.push_back(std::move(fields));
    }
    return true;
}

// One unreadable table fails the whole call, and `runs` then holds just the runs read before it.
bool ReadRuns(const fs::path& dir, std::vector<RunTables>& runs, std::string& error) {
    runs.clear();
    // The whole file name must match, which keeps the timeline files and logs out. At most four
    // digits also means that stoi below cannot overflow.
    static const std::regex name(R"(run-([0-9]{1,4})\.csv)");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::smatch m;
        // Needs a named string: the match results point into it and are used further down.
        const std::string file = entry.path().filename().string();
        if (!std::regex_match(file, m, name)) continue;
        RunTables run;
        run.run = std::stoi(m[1]);
        if (!ReadTable(entry.path(), run.levels, error)) return false;
        // Uses the digits as matched and not the parsed number, so leading zeros in the file name
        // are kept.
        if (!ReadTable(dir / ("run-" + m[1].str() + "-timeline.csv"), run.timeline, error)) return false;
        runs.push_back(std::move(run));
    }
    // When the folder cannot be opened the iterator is already at its end, so the loop does
    // nothing and the error shows up only here.
    if (ec) {
        error = "cannot list " + dir.string() + ": " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting makes colours, legends and the choice of the first
    // run repeatable.
    std::sort(runs.begin(), runs.end(), [](const RunTables& a, const RunTables& b) { return a.run < b.run; });
    return true;
}

// WriteCharts pairs these names with its figures by position, and WriteIndex takes the first one
// as the mark of a finished policy folder. Reordering or adding names therefore needs the same
// change in WriteCharts.
const std::vector<std::string>& ChartNames() {
    static const std::vector<std::string> names = {"time-per-level", "money-over-time", "upgrades-over-time",
                                                   "placements-per-10-min"};
    return names;
}

// Stops at the first failure; files written before it stay.
bool WriteCharts(const fs::path& dir, const std::string& policy, const std::vector<RunTables>& runs,
                 const fs::path& font, std::string& error) {
    const Figure figures[] = {TimePerLevel(policy, runs), MoneyOverTime(policy, runs),
                              UpgradesOverTime(policy, runs), PlacementsPerTenMinutes(policy, runs)};
    for (std::size_t i = 0; i < std::size(figures); ++i) {
        const std::string& name = ChartNames()[i];
        if (!WriteText(dir / (name + ".svg"), ToSvg(figures[i]), error)) return false;
        if (!WritePng(figures[i], dir / (name + ".png"), font, error)) return false;
    }
    return true;
}

bool WriteIndex(const fs::path& outDir, const std::vector<std::string>& order, std::string& error) {
    std::vector<std::string> policies;
    std::error_code ec;
    // A subfolder counts as a policy only if it holds the first chart, so unrelated folders are
    // ignored.
    for (const auto& entry : fs::directory_iterator(outDir, ec))
        if (entry.is_directory() && fs::exists(entry.path() / (ChartNames().front() + ".svg")))
            policies.push_back(entry.path().filename().string());
    // A name not in `order` gets order.size(), a rank behind every listed one. Such names tie with
    // each other, and the sort below settles ties alphabetically.
    auto rank = [&](const std::string& p) {
        const auto it = std::find(order.begin(), order.end(), p);
        return static_cast<std::size_t>(it - order.begin());
    };
    std::sort(policies.begin(), policies.end(), [&](const std::string& a, const std::string& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
    });

    std::ostringstream html;
    html << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<title>Carry Factory balance runs</title>\n<style>\n"
         << "body{font-family:sans-serif;margin:1em}table{border-collapse:collapse}"
         << "td,th{border:1px solid #ccc;padding:4px 8px;vertical-align:top}"
         << "img{width:100%;max-width:800px;min-width:360px}\n</style>\n</head>\n<body>\n"
         << "<h1>Carry Factory balance runs</h1>\n";
    if (policies.empty()) html << "<p>No runs in this folder yet.</p>\n";
    html << "<h2>Summary</h2>\n<table>\n<tr><th>policy</th><th>runs</th><th>levels</th>"
         << "<th>mean game time, all levels (min)</th><th>largest level time / previous level's</th>"
         << "<th>first purchase (level)</th><th>arrivals from level 2 on that cannot pay the cheapest "
            "upgrade</th>"
         << "<th>speed</th></tr>\n";
    for (const auto& p : policies) {
        std::vector<RunTables> runs;
        std::string readError;
        // An unreadable folder costs one table row, not the page. The colspan of 7 covers the
        // columns after the policy name and must follow any change to the header row.
        if (!ReadRuns(outDir / p, runs, readError)) {
            html << "<tr><td>" << Html(p) << "</td><td colspan=\"7\">" << Html(readError) << "</td></tr>\n";
            continue;
        }
        const PolicySummary s = Summarise(outDir / p, runs);
        html << "<tr><td>" << Html(p) << "</td><td>" << s.runs << "</td><td>" << s.levels << "</td><td>"
             << Fixed(s.meanMinutes, 1) << "</td><td>"
             << (s.worstRatioLevel
                     ? Fixed(s.worstRatio, 2) + " (level " + std::to_string(s.worstRatioLevel) + ")"
                     : std::string("-"))
             << "</td><td>"
             << (s.firstPurchaseLevel ? std::to_string(s.firstPurchaseLevel) : std::string("none"))
             << "</td><td>" << s.shortArrivals << "</td><td>" << Html(s.speed) << "</td></tr>\n";
    }
    html << "</table>\n<h2>Charts</h2>\n<table>\n<tr>";
    for (const auto& p : policies)
        html << "<th>" << Html(p) << "</th>";
    html << "</tr>\n";
    // One row per chart and one column per policy, so the same chart can be compared across. Links
    // are relative to the output folder, which can thus be moved as a whole.
    for (const auto& chart : ChartNames()) {
        html << "<tr>";
        for (const auto& p : policies)
            html << "<td><a href=\"" << Html(p + "/" + chart + ".svg") << "\"><img src=\""
                 << Html(p + "/" + chart + ".png") << "\" alt=\"" << Html(chart + " (" + p + ")")
                 << "\"></a></td>";
        html << "</tr>\n";
    }
    html << "</table>\n<p>Each policy's CSV files are in its folder: run-&lt;k&gt;.csv (one row per level) "
         << "and run-&lt;k&gt;-timeline.csv (one row per sample of game time).</p>\n</body>\n</html>\n";
    return WriteText(outDir / "index.html", html.str(), error);
}

} // namespace sim
