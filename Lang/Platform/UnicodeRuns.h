// The compact form of the generated Unicode tables (UnicodeTables.cpp) and
// its expansion into the flat tables at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Lang::Platform {

// The flags hold from `first` up to the next run's first code point.
struct CtypeRun
{
    std::uint32_t first;
    std::uint32_t flags;
};

// `count` code points from `first`, `stride` apart, each mapped to itself
// plus `delta`.
struct CasingRun
{
    std::uint32_t first;
    std::uint32_t count;
    std::uint32_t stride;
    std::int32_t delta;
};

template <std::size_t N, std::size_t R>
consteval std::array<std::uint32_t, N> expandCtypeRuns(CtypeRun const (&runs)[R])
{
    std::array<std::uint32_t, N> table{};
    // Written through a plain pointer: Clang counts every operator[] call
    // against its limit of constant-evaluation steps.
    std::uint32_t* const entries = table.data();
    for (std::size_t r = 0; r < R; ++r) {
        std::size_t const end = r + 1 < R ? runs[r + 1].first : N;
        for (std::size_t c = runs[r].first; c < end; ++c)
            entries[c] = runs[r].flags;
    }
    return table;
}

template <std::size_t N, std::size_t R>
consteval std::array<std::uint32_t, N> expandCasingRuns(CasingRun const (&runs)[R])
{
    std::array<std::uint32_t, N> table{};
    std::uint32_t* const entries = table.data();
    for (std::size_t c = 0; c < N; ++c)
        entries[c] = static_cast<std::uint32_t>(c);
    for (CasingRun const& run : runs)
        for (std::uint32_t k = 0; k < run.count; ++k) {
            std::uint32_t const c = run.first + k * run.stride;
            entries[c] = static_cast<std::uint32_t>(static_cast<std::int32_t>(c) + run.delta);
        }
    return table;
}

} // namespace Lang::Platform
