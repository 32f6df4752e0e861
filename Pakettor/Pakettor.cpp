// The capture run (PCAP_main), its command line, the usage text and the
// version line. Every message of this file goes to the Android log only,
// composed in text mode (Pakettor/Messages.h).
#include "Pakettor/Pakettor.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Lang/Exception.h"
#include "Pakettor/FileNameList.h"
#include "Pakettor/Messages.h"
#include "Pakettor/OutputFile.h"
#include "Pakettor/RunFailure.h"
#include "Pakettor/dlftopcap.h"
#include "Pakettor/tshark.h"
#include "Variant/Atom.h"
#include "Xtl/FileStreams/Fstream.h"
#include "Xtl/StringStream.h"

namespace {

constexpr const char* kSource = "Pakettor";

// The fixed line numbers that the location texts of this file's log lines
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kLineInvalidOption = 345;
constexpr int kLineInvalidLetter = 357;
constexpr int kLineSecondLaunch = 365;
constexpr int kLineMissingValue = 374;
constexpr int kLineUnsupportedLaunchOption = 385;
constexpr int kLineTooManyParameters = 399;
constexpr int kLineUsage = 438;
constexpr int kLineNoInput = 205;
constexpr int kLineNoOutput = 218;
constexpr int kLineGenerationFailed = 238;
constexpr int kLineGenerationCompleted = 242;
constexpr int kLineLaunchFailed = 245;
constexpr int kLineLaunchSucceeded = 248;
constexpr int kLineRunLogFailed = 256;
constexpr int kLineException = 309;

constexpr std::string_view kLongOptionPrefix = "--";
constexpr std::string_view kWindowSizeOption = "--windowsize=";
constexpr std::string_view kDropToleranceOption = "--droptolerance=";
constexpr char kOptionMark = '-';
constexpr char kLaunchLetter = 't';
// The letter after "-t" that names a launch option.
constexpr char kLaunchReadOption = 'R';
constexpr char kLaunchVerboseOption = 'V';
constexpr char kLaunchTimeStampOption = 't';

constexpr const char* kVersion = "1.02.00";
constexpr const char* kBuildDate = "Oct 26 2017";

constexpr char kDlfExtension[] = "dlf";
constexpr char kRunLogSuffix[] = ".log";

constexpr int kExitAfterHelpOrVersion = 0;
constexpr int kResultSuccess = 0;
constexpr int kResultFailure = 1;

// The option letters of the command line and their bits.
struct sOptionLetter
{
    char letter;
    PKTG_log_settings_enum bit;
};

constexpr sOptionLetter kOptionLetters[] = {
    // letter  bit
    {'d', PKTG_FORCE_DLF},
    {'l', PKTG_NO_LEGACY_PPP},
    {'u', PKTG_NO_UM_PPP},
    {'r', PKTG_NO_RM_PPP},
    {'a', PKTG_NO_AN_PPP},
    {'v', PKTG_VERSION},
    {'h', PKTG_HELP},
    {'t', PKTG_TSHARK},
};

// The bit of an option letter; none for any other character.
std::uint32_t optionBit(char c)
{
    for (const sOptionLetter& option : kOptionLetters)
        if (option.letter == c)
            return option.bit;
    return 0;
}

// The number at the start of a long option's value, read through an Atom
// holding the text: an integer keeps its low 32 bits, a floating-point
// value is cut toward zero, a text with no number at its start gives 0. The
// signed 32-bit value is stored sign-extended, without bounds.
long long readOptionNumber(const std::string& text)
{
    Lang::Atom number;
    number.set(text.c_str());
    return number.asInt32();
}

Lang::String withCharacter(const char* text, char c)
{
    return Lang::String(text) + Lang::String(std::string(1, c));
}

// A long option ("--" first): the number of "--windowsize=" or
// "--droptolerance=" goes to its tunable; any other long option is refused.
// False when refused.
bool parse_long_option(const std::string& argument)
{
    if (argument.starts_with(kWindowSizeOption)) {
        PACKET_LOG_WINDOW_SIZE = readOptionNumber(argument.substr(kWindowSizeOption.size()));
    } else if (argument.starts_with(kDropToleranceOption)) {
        MAX_LOGPACKETS_SINCE_GOOD = readOptionNumber(argument.substr(kDropToleranceOption.size()));
    } else {
        PKTG_LogText(kSource, kLineInvalidOption, "Invalid Command Line option");
        return false;
    }
    return true;
}

// A letter group (a dash and an option letter other than 't'): each option
// letter from the second character on adds its bit, 't' included. Any other
// character is skipped, unless it ends the group: the group is then refused,
// its letters' bits added all the same. False when refused.
bool parse_letter_group(const std::string& argument, PKTG_log_settings_enum& bits)
{
    bool refused = false;
    for (unsigned long long k = 1; k < argument.size(); ++k) {
        std::uint32_t bit = optionBit(argument[k]);
        if (bit != 0) {
            bits |= static_cast<PKTG_log_settings_enum>(bit);
        } else if (k + 1 == argument.size()) {
            PKTG_LogText(kSource, kLineInvalidLetter, withCharacter("Invalid Command Line option: ", argument[k]));
            refused = true;
        }
    }
    return !refused;
}

// A launch option (argument i, "-t" and what follows): "-t" alone adds bit
// t, once per command line; otherwise the third character names the launch
// option, and characters after it are ignored. The read option ('R') and
// the time-stamp option ('t') take the next argument as their value and
// move i past it. False when refused.
bool parse_launch_option(const std::vector<Lang::String>& arguments, unsigned long long& i, bool hasNext,
                         PKTG_log_settings_enum& bits)
{
    const std::string& argument = arguments[i].str();
    if (argument.size() == 2) {
        if (bits & PKTG_TSHARK) {
            PKTG_LogText(kSource, kLineSecondLaunch, "More than one Wireshark/tethereal call: ");
            return false;
        }
        bits |= PKTG_TSHARK;
        return true;
    }

    FileNameList& launch = FileNameList::getInstance();
    const char third = argument[2];
    if ((third == kLaunchReadOption || third == kLaunchTimeStampOption) && !hasNext) {
        // The value the option needs is not there.
        PKTG_LogText(kSource, kLineMissingValue,
                     withCharacter("Missing value for Wireshark/tethereal option: ", third));
        return false;
    }
    if (third == kLaunchReadOption) {
        launch.setReadOption(true);
        launch.setReadValue(arguments[++i]);
    } else if (third == kLaunchVerboseOption) {
        launch.setVerboseOption(true);
    } else if (third == kLaunchTimeStampOption) {
        launch.setTimeStampValue(arguments[++i]);
    } else {
        PKTG_LogText(kSource, kLineUnsupportedLaunchOption,
                     withCharacter("Unsupported Wireshark/tethereal option: ", third));
        return false;
    }
    return true;
}

PKTG_ExitFunction gExit = nullptr;

// Ends the process after -h and -v; returns the status when a replaced exit returns.
int endProcess(int status)
{
    (gExit != nullptr ? gExit : static_cast<PKTG_ExitFunction>(std::exit))(status);
    return status;
}

typedef Xtl::BasicOfileStream<Lang::Platform::Utf8> tRunLog;

// Points the generator's streams at the run log while it is open, and on
// every way out of the run puts them back on the standard streams and
// closes the run log.
class cRunStreams
{
public:
    explicit cRunStreams(std::optional<tRunLog>& runLog) : m_runLog(runLog) {}
    ~cRunStreams() { restore(); }

    cRunStreams(const cRunStreams&) = delete;
    cRunStreams& operator=(const cRunStreams&) = delete;

    void point()
    {
        error_stream = &*m_runLog;
        log_stream = &*m_runLog;
        m_pointed = true;
    }

    // Whether every line written to the run log so far went down.
    bool written()
    {
        if (!m_pointed)
            return true;
        m_runLog->flush();
        return m_runLog->good();
    }

    // restore(), the run log closed once nothing points at it: false when
    // a line or the close failed.
    bool restoreAndClose()
    {
        pointBack();
        bool closed = true;
        if (m_pointed) {
            m_runLog->close();
            closed = !m_runLog->fail();
        }
        restore();
        return closed;
    }

    void restore()
    {
        pointBack();
        m_runLog.reset();
        m_pointed = false;
    }

private:
    void pointBack()
    {
        error_stream = &PKTG_StandardError();
        log_stream = &PKTG_StandardOutput();
    }

    std::optional<tRunLog>& m_runLog;
    bool m_pointed = false;
};

// The run log lost lines: said on the Android log, and the run fails.
void runLogFailed(const System::Path& path)
{
    PKTG_LogText(kSource, kLineRunLogFailed, "Could not write the run log: " + path.toString());
    PKTG_MarkRunFailed();
}

// One run, from the command line to the closed outputs; exceptions leave it
// for the handler of PCAP_main.
int runCapture(int argc, char** argv)
{
    // The run log's stream is made when it is opened, once its name is known.
    std::optional<tRunLog> runLog;
    cRunStreams streams(runLog);

    // The arguments as texts, a null one as empty.
    std::vector<Lang::String> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");

    System::Path input;
    System::Path output;
    PKTG_log_settings_enum bits = static_cast<PKTG_log_settings_enum>(0);
    bool parsed = parse_command_line(argc, arguments, input, output, bits);

    // Help and version, before the parse result.
    if (bits & PKTG_HELP) {
        PKTG_Help(argv[0]);
        return endProcess(kExitAfterHelpOrVersion);
    }
    if (bits & PKTG_VERSION) {
        PKTG_Version();
        return endProcess(kExitAfterHelpOrVersion);
    }

    // A command line that was refused: the usage text, and the run fails.
    if (!parsed) {
        PKTG_Help(argv[0]);
        return kResultFailure;
    }

    // Without an input or an output the run is in GUI mode; without an input
    // it ends here.
    if (input.str().empty()) {
        gGUIMode = 1;
        PKTG_LogText(kSource, kLineNoInput, "You must select an input file.");
        return kResultFailure;
    }

    if (output.str().empty())
        gGUIMode = 1;

    // The extension "dlf" sets the option bit of -d.
    process_input_filename(input.getExtension().str(), bits);

    if (output.str().empty()) {
        PKTG_LogText(kSource, kLineNoOutput, "You must select an output file.");
        return kResultFailure;
    }

    // The run log's name is made from the title as it stands. It may
    // replace neither the input nor anything but a file or a link, and
    // nothing is written when it would.
    Lang::StringUtf16 title = input.getTitle().str();
    System::Path runLogName(System::Private::NormalisedText(), title + Lang::StringUtf16(kRunLogSuffix));
    const System::Path runLogPath = output + runLogName;
    PKTG_RefuseInput(runLogPath, input);
    PKTG_RefuseNonFile(runLogPath);
    runLog.emplace(runLogPath, std::ios_base::out | std::ios_base::trunc);

    // The run's log and error streams go to the run log once it is open.
    if (runLog->good())
        streams.point();

    // The walk closes every output it opened: a failure met on the
    // way (a write, a close) or a run log that lost lines fails the run.
    std::unique_ptr<CDPL_DLFtoPCAP> converter = std::make_unique<CDPL_DLFtoPCAP>(input, output, title, bits);
    bool converted = converter->ParseRawDLF();
    const bool runLogWritten = streams.written();
    if (!runLogWritten)
        runLogFailed(runLogPath);
    converted = converted && !PKTG_RunFailed();

    int result = kResultSuccess;
    if (!converted) {
        PKTG_LogText(kSource, kLineGenerationFailed, "\n\nPCAP Generation Failed!");
        result = kResultFailure;
    } else {
        PKTG_LogText(kSource, kLineGenerationCompleted, "PCAP Generation Completed Successfully!");
        if (bits & PKTG_TSHARK) {
            if (!executeTShark()) {
                PKTG_LogText(kSource, kLineLaunchFailed, "\n\nWireshark/Tethereal Execution Failed");
                result = kResultFailure;
            } else {
                PKTG_LogText(kSource, kLineLaunchSucceeded, "Wireshark/Tetheral Executed Successfully");
            }
        }
    }

    // The streams first (a run log that cannot be closed whole fails
    // the run), then the converter.
    if (!streams.restoreAndClose() && runLogWritten) {
        runLogFailed(runLogPath);
        result = kResultFailure;
    }
    converter.reset();
    return result;
}

} // namespace

PKTG_ExitFunction PKTG_SetExit(PKTG_ExitFunction exitFunction)
{
    PKTG_ExitFunction previous = gExit;
    gExit = exitFunction;
    return previous;
}

int PKTG_Main(int argc, char** argv)
{
    PKTG_ClearRunFailed();
    int result = kResultFailure;
    Lang::String message;
    bool caught = true;
    try {
        result = runCapture(argc, argv);
        caught = false;
    } catch (const PKTG_RunFailure&) {
        // Its site has logged why.
        caught = false;
    } catch (const Lang::Exception& e) {
        message = e.what();
    } catch (const std::exception& e) {
        message = Lang::Exception(e, Lang::Exception::defaultLocation()).what();
    } catch (...) {
        message = Lang::Exception::defaultMessage();
    }
    if (caught) {
        PKTG_LogText(kSource, kLineException, message);
        result = kResultFailure;
    }
    // A failure met after the result was known, in a destructor say, still fails the run.
    if (PKTG_RunFailed())
        result = kResultFailure;
    return result;
}

bool parse_command_line(const int& argc, const std::vector<Lang::String>& arguments, System::Path& input,
                        System::Path& output, PKTG_log_settings_enum& settings)
{
    PKTG_log_settings_enum bits = settings;
    bool refused = false;

    // Nothing after the program name.
    if (argc < 2) {
        settings = bits;
        return true;
    }

    // Each argument by its first characters; never past the vector, whatever argc says.
    for (unsigned long long i = 1; i < static_cast<unsigned long long>(argc) && i < arguments.size(); ++i) {
        const std::string& argument = arguments[i].str();
        const bool dash = !argument.empty() && argument[0] == kOptionMark;
        const char second = argument.size() > 1 ? argument[1] : '\0';
        const bool hasNext = i + 1 < static_cast<unsigned long long>(argc) && i + 1 < arguments.size();

        if (argument.starts_with(kLongOptionPrefix)) {
            if (!parse_long_option(argument))
                refused = true;
        } else if (dash && optionBit(second) != 0 && second != kLaunchLetter) {
            if (!parse_letter_group(argument, bits))
                refused = true;
        } else if (dash && second == kLaunchLetter) {
            if (!parse_launch_option(arguments, i, hasNext, bits))
                refused = true;
        } else if (dash) {
            // A dash and no option letter: the output path, replacing any read before.
            output = System::Path(arguments[i]);
        } else if (input.str().empty()) {
            // A positional argument: the input path, then the output path.
            input = System::Path(arguments[i]);
        } else if (output.str().empty()) {
            output = System::Path(arguments[i]);
        } else {
            // A third one ends the reading.
            PKTG_LogText(kSource, kLineTooManyParameters, "Too Many Parameters");
            refused = true;
            break;
        }
    }

    settings = bits;
    return !refused;
}

void PKTG_Help(const char* programName)
{
    // A null name ends the text after "Usage: ", as the composing stream
    // refuses everything after it.
    std::string usage = "Usage: ";
    if (programName != nullptr) {
        usage += programName;
        usage += " [input_file] [output_path] [-option]\n"
                 "where options may include any of the following flags in any order:\n"
                 "\t-v\tdisplay version information\n"
                 "\t-d\tto force parsing .dlf file. (default is .isf)\n"
                 "\t-l\tsuppress output for legacy PPP packet.\n"
                 "\t-u\tsuppress output for UM PPP packet.\n"
                 "\t-r\tsuppress output for RM PPP packet.\n"
                 "\t-a\tsuppress output for AN PPP packet.\n"
                 "\t-t\trun Wireshark on the output file.\n"
                 "\t-tR<filter>\tWireshark option: set filter.\n"
                 "\t-tV\tWireshark option: set output file format to be verbose.\n"
                 "\t-tt r|a|ad|d\tWireshark option: set timestamp format.\n"
                 "\n"
                 "\t--windowsize=n\t set the log window size ( max # of sequence numbers\n"
                 "\t  \t\tto skip for a given log point MUST BE at least>= 32  \n"
                 "\t--droptolerance=n\t set the max number of packets dropped in row \n"
                 "\t  \t\t\tbefore assuming the phone has reset\n"
                 "\tExample: -lura to suppress output for all legacy PPP packets.\n"
                 "\nNote: You can invoke the file browser by not supplying any\n"
                 "argument (recommended for novice user).\n";
    }
    PKTG_LogText(kSource, kLineUsage, Lang::String(usage.c_str()));
}

void PKTG_Version()
{
    Xtl::BasicOstringStream<Lang::Platform::Utf8> line;
    line << "Pakettor version: " << kVersion << " Build date: " << kBuildDate;
    const Lang::String text = line.str();
    PKTG_StandardOutput().write(text.data(), static_cast<std::streamsize>(text.size()));
}

void process_input_filename(const Lang::StringUtf16& extension, PKTG_log_settings_enum& settings)
{
    if (extension == Lang::StringUtf16(kDlfExtension))
        settings |= PKTG_FORCE_DLF;
}
