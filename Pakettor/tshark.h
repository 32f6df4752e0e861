// The packet-dump launch: after a successful conversion with -t, run
// Wireshark's text dumper (tshark) over a written capture file with the
// options that the command line stored in FileNameList. On this platform the
// tool has no known place: the lookup always comes back empty, the runner
// runs nothing, and the launch reports failure. There is no PATH search and
// no shell.
#pragma once

#include "Lang/String.h"
#include "System/Path.h"

// The tool's path; always empty here. The flag is never written.
System::Path findWiresharkPath(bool* found);

// The launch; true on success.
bool executeTShark();

// The command runner: does nothing and returns false. A runner would start
// the tool without a shell, each option, value and file a separate argument.
bool runCmd(const Lang::StringUtf16& command, const System::Path& output);
