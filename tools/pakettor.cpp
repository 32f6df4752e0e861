// pakettor: the capture generator (PCAP_main) as a command-line program.
//
//   pakettor INPUT_FILE OUTPUT_DIRECTORY [OPTION]...
//
// PCAP_main reads the command line and does the work, its texts, options
// and results unchanged. Around it the front end gives what a Unix user
// expects:
// - --help and --version print to standard output and exit with 0;
// - before a conversion the input must be a regular file that it can read
//   and the output a directory that it can write in; otherwise
//   "pakettor: <path>: <reason>" goes to standard error, nothing is
//   written, and the exit status is 1;
// - a relative output directory is handed on absolute, since the library's
//   paths resolve ".", "./" and "a/.." to the empty path, which PCAP_main
//   takes for no output at all;
// - a failed write to standard output fails the program.
//
// Which argument is the input and which the output, PCAP_main's own reader
// (parse_command_line) says: it runs once beforehand, its log lines dropped,
// over a copy of the arguments in which every plain argument is replaced by
// a marker that names its position. So the front end and the run never
// disagree. The run then reads the real arguments and sets the same
// tunables and launch options again.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "FrontEnd.h"
#include "Pakettor/PCAPMain.h"
#include "Pakettor/Pakettor.h"
#include "Shared/Log.h"

namespace {

constexpr char kProgram[] = "pakettor";

constexpr char kUsage[] =
    "Usage: pakettor INPUT_FILE OUTPUT_DIRECTORY [OPTION]...\n"
    "Turn a modem log into libpcap capture files, one per data link or flow,\n"
    "and pppd record files for legacy PPP packets, written into\n"
    "OUTPUT_DIRECTORY beside the run's log (modem.isf gives modem.log).\n"
    "The reader follows the input's extension, case-sensitively: .isf, .vlf,\n"
    ".vmdl and .vmdl2 have their own; any other name is read as DLF.\n"
    "Arguments and options may come in any order.\n"
    "\n"
    "  -l, -u, -r, -a     write no record file for legacy (L), UM, RM or AN\n"
    "                     PPP packets; letters may be grouped: -lura\n"
    "  --windowsize=N     sequence numbers a log point may skip (1000)\n"
    "  --droptolerance=N  packets outside the window before a log point\n"
    "                     counts as reset (0)\n"
    "  -h                 the library's own usage text, to standard error\n"
    "  -v                 the version line, without a line end\n"
    "      --help         display this help and exit\n"
    "      --version      output version information and exit\n"
    "\n"
    "Options that the library reads but that do nothing on this platform:\n"
    "  -d                 (the extension picks the reader, not -d)\n"
    "  -t, -tR FILTER, -tV, -tt FORMAT\n"
    "                     no packet analyser is launched: with -t a run\n"
    "                     writes its files and then fails\n"
    "The library's usage text offers a file browser when no argument is\n"
    "given: there is none, and such a run fails.\n"
    "\n"
    "Exit status: 0 when the log was converted, 1 otherwise (a refused\n"
    "argument too); --help, --version, -h and -v exit with 0.\n";

// Where the run will find its input and output: positions in argv, 0 for
// an output that the run takes from an argument beginning with '-' (its
// reader makes "-q" or "-" the output directory), and whether the run gets
// as far as converting at all.
struct PathArguments
{
    bool converts = false;
    int input = 0;
    int output = 0;
    std::string outputText; // as the run will see it
};

std::string Marker(int position)
{
    return "#" + std::to_string(position);
}

// The position whose marker the path is, or 0.
int MarkedPosition(const System::Path& path, int argc)
{
    const std::string text = path.toString().str();
    for (int i = 1; i < argc; ++i)
        if (text == Marker(i))
            return i;
    return 0;
}

void DropLogLine(int, const char*, const char*) {}

PathArguments FindPathArguments(int argc, char** argv)
{
    PathArguments found;
    std::vector<Lang::String> marked;
    for (int i = 0; i < argc; ++i) {
        const bool plain = i > 0 && argv[i][0] != '\0' && argv[i][0] != '-';
        marked.emplace_back(plain ? Marker(i).c_str() : argv[i]);
    }
    System::Path input;
    System::Path output;
    PKTG_log_settings_enum bits = static_cast<PKTG_log_settings_enum>(0);
    const tLogSink previous = SetLogSink(&DropLogLine);
    const bool parsed = parse_command_line(argc, marked, input, output, bits);
    SetLogSink(previous);
    if (!parsed || (bits & (PKTG_HELP | PKTG_VERSION)) != 0 || input.str().empty() || output.str().empty())
        return found;
    // The input is always a plain argument, so marked.
    found.input = MarkedPosition(input, argc);
    found.converts = found.input != 0;
    found.output = MarkedPosition(output, argc);
    found.outputText = output.toString().str();
    return found;
}

// PCAP_main ends the process after -h and -v; returning instead lets the
// output be checked like any other.
void ReturnAfterHelpOrVersion(int) {}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return FinishOutput(kProgram, 0);
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            PKTG_Version();
            std::cout << '\n';
            return FinishOutput(kProgram, 0);
        }
    }

    std::vector<std::string> arguments(argv, argv + argc);
    PathArguments paths;
    try {
        paths = FindPathArguments(argc, argv);
    } catch (const std::exception&) {
        // An argument that the library refuses as text: the run reports it.
    }
    if (paths.converts) {
        const std::string problem = ReadableFileProblem(argv[paths.input]);
        if (!problem.empty()) {
            Complain(kProgram, argv[paths.input], problem);
            return 1;
        }
        const std::string output = paths.output != 0 ? argv[paths.output] : paths.outputText;
        const std::string outputProblem = WritableDirectoryProblem(output.c_str());
        if (!outputProblem.empty()) {
            Complain(kProgram, output, outputProblem);
            return 1;
        }
        if (paths.output != 0 && output[0] != '/') {
            char absolute[PATH_MAX];
            if (realpath(output.c_str(), absolute) == nullptr) {
                Complain(kProgram, output, ErrorText(errno));
                return 1;
            }
            arguments[paths.output] = absolute;
        }
    }

    std::vector<char*> vector;
    for (std::string& argument : arguments)
        vector.push_back(argument.data());
    vector.push_back(nullptr);
    PKTG_SetExit(&ReturnAfterHelpOrVersion);
    return FinishOutput(kProgram, PCAP_main(argc, vector.data()));
}
