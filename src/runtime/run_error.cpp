#include "runtime/run_error.h"

#include <array>
#include <utility>

namespace quillfader {

std::string_view errorText(int number) {
    static constexpr std::array<std::pair<int, std::string_view>, 25> table{{
        {5, "Illegal function call"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {13, "Type mismatch"},
        {14, "Out of string space"},
        {24, "Device timeout"},
        {25, "Device fault"},
        {27, "Out of paper"},
        {51, "Internal error"},
        {52, "Bad file name or number"},
        {53, "File not found"},
        {54, "Bad file mode"},
        {55, "File already open"},
        {57, "Device I/O error"},
        {61, "Disk full"},
        {62, "Input past end of file"},
        {63, "Bad record number"},
        {64, "Bad file name"},
        {67, "Too many files"},
        {68, "Device unavailable"},
        {70, "Permission denied"},
        {71, "Disk not ready"},
        {72, "Disk-media error"},
        {75, "Path/File access error"},
        {76, "Path not found"},
    }};
    for (const auto& [n, text] : table)
        if (n == number) return text;
    return "Unprintable error";
}

std::string_view RunError::text() const {
    return errorText(number_);
}

}  // namespace quillfader
