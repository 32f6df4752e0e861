#include "Pakettor/tshark.h"

#include <ostream>

#include "Pakettor/FileNameList.h"
#include "Pakettor/Messages.h"
#include "Pakettor/RunState.h"

namespace {

constexpr const char* kSource = "tshark";
// The fixed line number that the location text of this file's Android-log
// message carries: a frozen value, never to be updated to this source's own line.
constexpr int kLineNotFound = 38;

constexpr char kQuote[] = "\"";

Lang::StringUtf16 Utf16(const char* text)
{
    return Lang::StringUtf16(text);
}

} // namespace

System::Path findWiresharkPath(bool*)
{
    *log_stream << "Failed to open RegistryKey for Wireshark(tShark) or Ethereal(tethereal)" << std::endl;
    return System::Path();
}

bool executeTShark()
{
    bool found = false;
    System::Path tool = findWiresharkPath(&found);

    if (tool.str().empty()) {
        PKTG_LogLine(kSource, kLineNotFound, "Unable to find Wireshark (tshark) or Tethereal Path");
        *log_stream << "Could not find Wireshark (tshark) or tethereal path\n" << std::endl;
        return false;
    }

    // The tool is tshark in the directory found.
    tool.setName(System::Path("tshark"));

    // The options of the launch that the command line gave.
    FileNameList& list = FileNameList::getInstance();
    Lang::StringUtf16 options;
    if (!list.getTimeStampValue().empty())
        options += Utf16(" -t ") + Lang::StringUtf16(list.getTimeStampValue());
    if (list.getReadOption() && !list.getReadValue().empty())
        options += Utf16(" -R ") + Utf16(kQuote) + Lang::StringUtf16(list.getReadValue()) + Utf16(kQuote);
    if (list.getVerboseOption())
        options += Utf16(" -V");

    // No capture file written: nothing to show.
    if (list.getFileNameCount() == 0)
        return true;

    // The first capture file, shown as text in a file beside it.
    System::Path capture = list.extractFileName();
    Lang::StringUtf16 command =
        tool.str() + Utf16(" -r ") + Utf16(kQuote) + capture.str() + Utf16(kQuote) + options;
    System::Path output = capture;
    output.setExtension(System::Path("txt"));

    return runCmd(command, output);
}

bool runCmd(const Lang::StringUtf16&, const System::Path&)
{
    return false;
}
