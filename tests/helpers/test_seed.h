// The seed of a random test, and how to run the test again with it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

namespace quillfader::testing {

// The variable that replays a random test with a seed it printed.
inline constexpr const char* seedVariable = "QUILLFADER_TEST_SEED";

// The seed from the variable when it is set, else `usual`, else a fresh one
// from the system; printed with the line that replays the running test.
inline std::uint64_t testSeed(std::optional<std::uint64_t> usual = std::nullopt) {
    std::uint64_t seed = 0;
    if (const char* given = std::getenv(seedVariable); given && *given) {
        char* end = nullptr;
        seed = std::strtoull(given, &end, 0);
        if (*end != '\0')
            throw std::invalid_argument(std::string(seedVariable) + " is not a number: " + given);
    } else
        seed =
            usual ? *usual : (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "";
    std::printf("seed %llu; to replay: %s=%llu and --gtest_filter='%s'\n",
                static_cast<unsigned long long>(seed), seedVariable,
                static_cast<unsigned long long>(seed), name.c_str());
    return seed;
}

}  // namespace quillfader::testing
