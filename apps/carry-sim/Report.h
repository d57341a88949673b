#pragma once
// What carry-sim makes of the runs' CSV files: the four charts of one policy (time per level,
// money over game time, upgrade levels over game time, ad placements per ten minutes) as SVG
// and PNG in the policy's folder, and index.html over every policy folder of the output.
//
//   out/index.html
//   out/<policy>/run-<k>.csv            one row per level
//   out/<policy>/run-<k>-timeline.csv   one row per sample of game time
//   out/<policy>/<chart>.svg, .png
#include <filesystem>
#include <string>
#include <vector>

namespace sim {

/// A CSV file read back: the header's names and the rows' fields.
struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    /// Index of a column, or -1.
    int Column(const std::string& name) const;
    /// The field as a number (0 when it is not one).
    double Number(std::size_t row, int column) const;
};

struct RunTables {
    int run = 0;
    Table levels;
    Table timeline;
};

bool ReadTable(const std::filesystem::path& file, Table& table, std::string& error);
/// Reads run-<k>.csv and run-<k>-timeline.csv of every run found in the folder, by run number.
bool ReadRuns(const std::filesystem::path& policyDir, std::vector<RunTables>& runs, std::string& error);

/// The chart files written for a policy, without extension, in the order shown.
const std::vector<std::string>& ChartNames();
/// Writes the charts of one policy's runs into its folder.
bool WriteCharts(const std::filesystem::path& policyDir, const std::string& policy,
                 const std::vector<RunTables>& runs, const std::filesystem::path& font, std::string& error);
/// Writes index.html in `outDir`: the charts of every policy folder found there, side by side,
/// policies in the order given (others after them, by name).
bool WriteIndex(const std::filesystem::path& outDir, const std::vector<std::string>& policyOrder,
                std::string& error);

} // namespace sim
