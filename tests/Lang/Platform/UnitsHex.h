// UTF-16 and UTF-32 units as hexadecimal text: "D83D DE00", "1F600 41".
#pragma once

#include <cstdio>
#include <string>

template <class Unit>
std::string UnitsHex(Unit const* units, size_t count)
{
    std::string out;
    char cell[12];
    for (size_t i = 0; i < count; ++i) {
        if (sizeof(Unit) == 2)
            snprintf(cell, sizeof cell, i ? " %04X" : "%04X", static_cast<unsigned>(units[i]));
        else
            snprintf(cell, sizeof cell, i ? " %X" : "%X", static_cast<unsigned>(units[i]));
        out += cell;
    }
    return out;
}
