// A test fixture: a scratch folder that is the working directory while a
// test runs, with a fixed instant (Sat Feb 03 14:05:09 1990 UTC) for the
// header comments of the runs it makes. The folder and everything in it
// are removed after the test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace keldrave::test {

class scratch_directory : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "keldrave-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        setenv("SOURCE_DATE_EPOCH", "634053909", 1);
    }
    void TearDown() override {
        unsetenv("SOURCE_DATE_EPOCH");
        std::filesystem::current_path(saved_);
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path dir_;
    std::filesystem::path saved_;
};

}  // namespace keldrave::test
