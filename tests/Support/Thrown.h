// What a call throws, as one comparable text: "invalid_argument: <what>",
// "range_error: <what>", "logic_error: <what>", "out_of_range" (the
// standard library's own text is not compared) or "" when it returns.
#pragma once

#include <stdexcept>
#include <string>

template <class F>
std::string Thrown(F&& f)
{
    try {
        f();
        return "";
    } catch (std::invalid_argument const& e) {
        return std::string("invalid_argument: ") + e.what();
    } catch (std::range_error const& e) {
        return std::string("range_error: ") + e.what();
    } catch (std::out_of_range const&) {
        return "out_of_range";
    } catch (std::logic_error const& e) {
        return std::string("logic_error: ") + e.what();
    }
}
