// The failure report as the tests compare it: its address, which moves from
// build to build, masked.
#pragma once

#include <regex>
#include <string>

namespace quillfader::testing {

// The report of an error with this text, its address masked.
inline std::string maskedReport(const std::string& text) {
    return "\r\n" + text + " in line No line number in module QUILLF13 at address XXXX:XXXX\r\n";
}

// The output with the address of every report in it masked.
inline std::string withAddressesMasked(const std::string& output) {
    return std::regex_replace(output, std::regex("at address [0-9A-F]{4}:[0-9A-F]{4}"),
                              "at address XXXX:XXXX");
}

}  // namespace quillfader::testing
