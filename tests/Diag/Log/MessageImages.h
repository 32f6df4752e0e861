// Message byte images for the tests: an extended message after its command
// code, laid out byte by byte, its two texts, and a command of given bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Diag/Command.h"
#include "Support/LogRecords.h"

// A message after its command code: type, A, one byte, stamp, line,
// subsystem id, mask, the arguments, then the text bytes as given.
inline Bytes MessageOf(std::uint8_t type, std::uint64_t stamp, std::uint16_t line, std::uint32_t mask,
                       std::vector<std::uint32_t> const& arguments, Bytes const& texts)
{
    Bytes out = {type, static_cast<std::uint8_t>(arguments.size()), 0};
    AppendLE(out, stamp, 8);
    AppendLE(out, line, 2);
    AppendLE(out, 0x1234, 2);
    AppendLE(out, mask, 4);
    for (std::uint32_t argument : arguments)
        AppendLE(out, argument, 4);
    out.insert(out.end(), texts.begin(), texts.end());
    return out;
}

// The format text and the file name, each with its NUL.
inline Bytes Texts(std::string const& format, std::string const& file)
{
    Bytes out(format.begin(), format.end());
    out.push_back(0);
    out.insert(out.end(), file.begin(), file.end());
    out.push_back(0);
    return out;
}

// A command of these bytes, code first, in a buffer of its own.
inline Rc::Pointer<Diag::Command> CommandOf(Bytes const& bytes)
{
    Rc::Pointer<Diag::Command::Buffer> buffer;
    buffer.create();
    if (!bytes.empty())
        buffer->assign(bytes.data(), bytes.size());
    Rc::Pointer<Diag::Command> command;
    command.create(buffer);
    return command;
}
