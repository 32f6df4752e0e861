// Runs one fuzz target over its seed corpus (fuzz/corpus/<target>) and its
// regression inputs (tests/Fuzz/<target>): inputs that once made the reader
// crash, hang or break a property, kept after the fix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzSupport.h"

namespace {

std::vector<std::filesystem::path> InputsIn(const std::filesystem::path& directory)
{
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(directory))
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void RunAll(const std::vector<std::filesystem::path>& files)
{
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
}

std::filesystem::path SourceDir()
{
    const char* dir = std::getenv("MISTREL_SOURCE_DIR");
    return dir != nullptr ? dir : MISTREL_SOURCE_DIR_FALLBACK;
}

} // namespace

TEST(MISTREL_FUZZ_SUITE, Seeds)
{
    auto files = InputsIn(SourceDir() / "fuzz" / "corpus" / MISTREL_FUZZ_TARGET);
    EXPECT_FALSE(files.empty()) << "every target has seeds";
    RunAll(files);
}

TEST(MISTREL_FUZZ_SUITE, Regressions)
{
    RunAll(InputsIn(SourceDir() / "tests" / "Fuzz" / MISTREL_FUZZ_TARGET));
}
