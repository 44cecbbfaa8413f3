// Small helpers shared by the tests: temporary folders with real files, and
// the error number an action raises.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/run_error.h"

namespace quillfader::testing {

// The sanitizers make every run many times slower: there the heavy tests
// take smaller books, with the same checks.
#ifdef QUILLFADER_SANITIZED
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif

// The number of the RunError the action raises, 0 when it raises none.
template <class Action>
int errorOf(Action&& action) {
    try {
        action();
    } catch (const RunError& error) {
        return error.number();
    }
    return 0;
}

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A fresh folder that is removed with everything in it at the end of the test.
class TempDir {
  public:
    TempDir() {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = std::filesystem::temp_directory_path() /
                    ("qf-test-" + std::to_string(random()) + std::to_string(random()));
            if (std::filesystem::create_directory(path_)) return;
        }
        throw std::runtime_error("no temporary folder");
    }
    ~TempDir() {
        // Whatever a test made read-only or locked goes too.
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    std::string write(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) throw std::runtime_error("cannot write " + file(name));
        return file(name);
    }
    std::string write(const std::string& name, const std::string& text) const {
        return write(name, bytesOf(text));
    }
    // A missing file is an error, never an empty one.
    Bytes read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + file(name));
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::filesystem::path path_;
};

// Makes a folder the current directory for the life of the object.
class ScopedChdir {
  public:
    explicit ScopedChdir(const std::filesystem::path& to) : from_(std::filesystem::current_path()) {
        std::filesystem::current_path(to);
    }
    ~ScopedChdir() { std::filesystem::current_path(from_); }

  private:
    std::filesystem::path from_;
};

// A parameterized test's name after its row's `what`, in the letters and
// digits a test name takes, so that a new row renames none of the others.
inline std::string rowName(std::string what) {
    std::replace_if(
        what.begin(), what.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    what.erase(
        std::unique(what.begin(), what.end(), [](char a, char b) { return a == '_' && b == '_'; }),
        what.end());
    return what;
}
inline constexpr auto byRowName = [](const auto& info) { return rowName(info.param.what); };

}  // namespace quillfader::testing
