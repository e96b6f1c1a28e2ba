#pragma once

#include "deck_builder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace velmora::testing {

// A test with a fresh temporary folder of its own, removed afterwards.
class temp_folder_test : public ::testing::Test
{
protected:
    void SetUp() override { folder = make_temp_folder("test"); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string path(const std::string& name) const { return folder + "/" + name; }

    std::string folder;
};

} // namespace velmora::testing
