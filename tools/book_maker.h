// Makes books to patch, as the first pass would leave them: random filler
// with tagged scripts (length word, marker, script text) at known places.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillfader::tools {

// What lies between the scripts: random bytes ("-" among them), or nothing
// but "-" (a flood of would-be marker starts).
enum class Filler { Random, Dashes };

struct BookPlan {
    std::uint64_t size = 1 << 20;
    int scripts = 10;
    int minLength = 100;  // script text lengths, marker included
    int maxLength = 4000;
    std::uint64_t seed = 1;
    Filler filler = Filler::Random;
};

struct PlacedScript {
    std::uint64_t marker;  // offset of the marker's first byte
    int length;
};

// Writes the book and returns its scripts in file order. The first 16 bytes
// are random bytes with no "-"; the rest of the filler is as the plan says.
// Throws std::invalid_argument when the scripts cannot fit, std::runtime_error
// when the file cannot be written.
std::vector<PlacedScript> writeBook(const std::string& path, const BookPlan& plan);

struct CommandPlan {
    std::string oldName;
    std::string newName;
    long long taggedObjs = 0;
    std::string message;  // no Message line when empty
};

// Writes the command file with CR LF line ends.
void writeCommandFile(const std::string& path, const CommandPlan& plan);

}  // namespace quillfader::tools
