// The converter of the capture-run tests: it records how the run built and
// used it, and does what the test's script says.
#pragma once

#include <cstdint>
#include <string>

enum class ConverterThrow { None, LangException, StdException, Other, RunFailure };

struct ConverterScript
{
    // What the converter does.
    ConverterThrow constructorThrows = ConverterThrow::None;
    ConverterThrow walkThrows = ConverterThrow::None;
    std::string thrownText = "converter failed";
    bool walkResult = true;
    std::string walkLogLine;   // written to log_stream by the walk
    std::string walkErrorLine; // written to error_stream by the walk
    std::string writtenFile;   // put into the written-file list by the walk
    bool walkFailsRun = false; // the walk marks the run failed (an output lost bytes) and returns walkResult
    bool destructorFailsRun = false;

    // What it saw.
    int built = 0;
    int destroyed = 0;
    std::string input;
    std::string output;
    std::string title;
    std::uint32_t bits = 0;
    long long windowSize = 0;
    bool streamsOnRunLogWhileBuilt = false;
    bool streamsStandardWhenDestroyed = false;
};

extern ConverterScript gConverter;
