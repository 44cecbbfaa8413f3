#include "runtime/run_error.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace quillfader {
namespace {

TEST(ErrorText, EveryRowAndUnprintable) {
    const std::pair<int, const char*> rows[] = {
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
    };
    for (auto [number, text] : rows) EXPECT_EQ(errorText(number), text);
    // Every other number, the ones a run never raises among them.
    std::vector<int> others = {INT_MIN, -1, 1000, INT_MAX};
    for (int number = 0; number <= 256; ++number) others.push_back(number);
    for (int number : others) {
        bool inTable = false;
        for (auto [n, text] : rows) inTable = inTable || n == number;
        if (!inTable) {
            EXPECT_EQ(errorText(number), "Unprintable error") << number;
        }
    }
}

void raiseHere(int number, Where where = Where::current()) {
    throw RunError(number, where);
}

TEST(RunError, CarriesTheCallersPlace) {
    int line = __LINE__ + 2;
    try {
        raiseHere(63);
        FAIL() << "nothing was raised";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), 63);
        EXPECT_EQ(error.text(), "Bad record number");
        EXPECT_EQ(error.where().line(), static_cast<unsigned>(line));
        EXPECT_NE(std::string(error.where().file_name()).find("run_error_test"), std::string::npos);
    }
}

}  // namespace
}  // namespace quillfader
