#pragma once

#include <string>
#include <vector>

/**
    The figures of a benchmark run: a table a person reads, and one JSON line per figure for
    scripts ({"figure": "...", "value": ..., "unit": "..."}).
*/
class Report
{
public:
    /** A table row: what was measured and its figures as text, in the table's columns. */
    void addRow (const std::string& label, const std::vector<std::string>& cells);

    /** A machine-readable figure; printed at once, so a long run shows progress. */
    void addFigure (const std::string& figure, double value, const std::string& unit);

    /** A line of its own in the table (a section title or a note). */
    void addNote (const std::string& text);

    void printTable (const std::vector<std::string>& header) const;

    static std::string format (double value, int decimals);

private:
    struct Row
    {
        std::string label;
        std::vector<std::string> cells;
        bool note = false;
    };

    std::vector<Row> rows;
};

/** The system's load averages as printed text ("1.02 0.98 0.90"), or "unknown". */
std::string loadAverages();
