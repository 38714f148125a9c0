/*
 * Collects table rows and notes to print at the end, while each figure goes straight to stdout as
 * a JSON line. printTable sizes each column to its widest cell, header included, then prints the
 * header, a rule and the rows in the order they were added. Notes are printed whole and take no
 * part in the widths.
 */
#include "Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

void Report::addRow (const std::string& label, const std::vector<std::string>& cells)
{
    rows.push_back ({ label, cells, false });
}

void Report::addNote (const std::string& text)
{
    rows.push_back ({ text, {}, true });
}

void Report::addFigure (const std::string& figure, double value, const std::string& unit)
{
    std::printf ("{\"figure\": \"%s\", \"value\": %.6g, \"unit\": \"%s\"}\n", figure.c_str(), value, unit.c_str());
    std::fflush (stdout);
}

std::string Report::format (double value, int decimals)
{
    // NaN and infinity print as a dash instead of a number.
    if (! std::isfinite (value))
        return "-";

    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);
    return text;
}

void Report::printTable (const std::vector<std::string>& header) const
{
    std::vector<size_t> widths (header.size(), 0);

    for (size_t c = 0; c < header.size(); ++c)
        widths[c] = header[c].size();

    for (auto& row : rows)
        if (! row.note)
        {
            widths[0] = std::max (widths[0], row.label.size());

            // Cell c goes in column c + 1, column 0 being the label. Cells beyond the header's
            // columns are left out, both here and when printing.
            for (size_t c = 0; c < row.cells.size() && c + 1 < widths.size(); ++c)
                widths[c + 1] = std::max (widths[c + 1], row.cells[c].size());
        }

    auto printRow = [&] (const std::string& label, const std::vector<std::string>& cells)
    {
        std::printf ("  %-*s", (int) widths[0], label.c_str());

        for (size_t c = 0; c < cells.size() && c + 1 < widths.size(); ++c)
            std::printf ("  %*s", (int) widths[c + 1], cells[c].c_str());

        std::printf ("\n");
    };

    // Needs a non-empty header: its first entry heads the label column.
    std::vector<std::string> headerCells (header.begin() + 1, header.end());
    printRow (header[0], headerCells);

    // Each column plus its two-space gap. Widths 6 and 10 give total 2 + 8 + 12 = 22 and a rule of
    // 20 dashes.
    size_t total = 2;

    for (auto w : widths)
        total += w + 2;

    std::printf ("  %s\n", std::string (total - 2, '-').c_str());

    for (auto& row : rows)
    {
        if (row.note)
            std::printf ("  %s\n", row.label.c_str());
        else
            printRow (row.label, row.cells);
    }

    std::fflush (stdout);
}

std::string loadAverages()
{
#if defined(__linux__)
    // Linux only: the first three fields of /proc/loadavg are the 1, 5 and 15 minute averages.
    // Elsewhere, or if reading fails, the result is "unknown".
    std::ifstream loadavg ("/proc/loadavg");
    double a = 0, b = 0, c = 0;

    if (loadavg >> a >> b >> c)
    {
        std::ostringstream text;
        text << a << " " << b << " " << c;
        return text.str();
    }
#endif

    return "unknown";
}
