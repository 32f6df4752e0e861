// The capture road over DPL-heavy logs: PCAP_main, called as GeneratePCAP
// calls it (program name, log, the log's directory), over DLF, VLF, ISF,
// VMDL and VMDL2 logs of the same traffic, each beside `cat` of the same
// input to an output file, the two interleaved in one loop; then the same
// over a DLF log twice as large.
//
// The logs are made at run time in a fresh directory below the first
// argument (else /tmp) and deleted at the end; a second argument gives a
// log's size in MB (200 by default), a third the formats to run (for
// example "DLF,ISF"; every one by default): TCP packets of 410 bytes (records of
// about 430 bytes) on four flows of two interfaces, both directions, every
// eighth packet in two segments. Each run is a child process, so its peak
// RSS is its own. Prints the median of the repetitions, the ratio of the
// bandwidth to cat's, the peak RSS and the time of the larger log over the
// smaller one's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Diag/Log/File.h"
#include "Pakettor/PCAPMain.h"
#include "Shared/HDLC.h"
#include "Support/DplTraffic.h"
#include "Support/LogWriters.h"
#include "Timing.h"
#include "jni/ISFStore.h"

using namespace DplTraffic;

namespace {

constexpr unsigned long long kMegabyte = 1000ull * 1000;
constexpr unsigned long long kDefaultMegabytes = 200;
constexpr int kRepetitions = 5;
constexpr unsigned kSegmentedEvery = 8;
constexpr std::size_t kTcpPayload = 370; // a 410-byte IP packet

struct Flow
{
    std::uint32_t iid;
    std::uint16_t sequence;
};

// The log's records, one after the other, until `size` bytes are made.
class BenchTraffic
{
public:
    BenchTraffic()
    {
        const Address a{10, 0, 0, 1};
        const Address b{10, 0, 0, 2};
        for (std::uint32_t iid : {0x20010105u, 0x20010106u, 0x20020101u, 0x20020102u}) {
            mFlows.push_back({iid, 0});
            mFlows.push_back({iid | kDirectionBit, 0});
        }
        mPacket = Tcp(a, b, 40000, 80, 1, 1, kTcpAck, Filler(kTcpPayload, 'a'));
        mWhole = LogRecord(kLogDplFrame, 0, DplFrame(0, 0, 0, true, mPacket));
        std::size_t half = mPacket.size() / 2;
        mFirst = LogRecord(kLogDplFrame, 0, DplFrame(0, 0, 0, false, Bytes(mPacket.begin(), mPacket.begin() + half)));
        mSecond = LogRecord(kLogDplFrame, 0, DplFrame(0, 0, 1, true, Bytes(mPacket.begin() + half, mPacket.end())));
    }

    // Calls emit(record) for each record of the next packet.
    template <class Emit>
    void NextPacket(Emit const& emit)
    {
        Flow& flow = mFlows[mCount % mFlows.size()];
        bool segmented = mCount % kSegmentedEvery == kSegmentedEvery - 1;
        ++mCount;
        for (Bytes* record : segmented ? std::vector<Bytes*>{&mFirst, &mSecond} : std::vector<Bytes*>{&mWhole}) {
            Patch(*record, flow);
            emit(*record);
        }
        ++flow.sequence;
    }

private:
    static constexpr std::size_t kStampAt = 4;
    static constexpr std::size_t kIidAt = kLogRecordHeader;
    static constexpr std::size_t kSequenceAt = kLogRecordHeader + 4;
    static constexpr std::uint64_t kUnitsPerPacket = 1; // 1.25 ms

    void Patch(Bytes& record, const Flow& flow)
    {
        mStamp += kUnitsPerPacket << kUnitShift;
        for (int i = 0; i < 8; ++i)
            record[kStampAt + i] = static_cast<std::uint8_t>(mStamp >> (8 * i));
        for (int i = 0; i < 4; ++i)
            record[kIidAt + i] = static_cast<std::uint8_t>(flow.iid >> (8 * i));
        record[kSequenceAt] = static_cast<std::uint8_t>(flow.sequence);
        record[kSequenceAt + 1] = static_cast<std::uint8_t>(flow.sequence >> 8);
    }

    std::vector<Flow> mFlows;
    Bytes mPacket, mWhole, mFirst, mSecond;
    unsigned long long mCount = 0;
    std::uint64_t mStamp = DiagStamp(SessionBuilder::kStart, 0);
};

// Hands each record to write (which returns the bytes it stored, 0 on
// failure) until `size` bytes are stored; false on a failure.
template <class Write>
bool Generate(unsigned long long size, Write const& write)
{
    BenchTraffic traffic;
    unsigned long long stored = 0;
    bool ok = true;
    while (ok && stored < size)
        traffic.NextPacket([&](const Bytes& record) {
            std::size_t n = ok ? write(record) : 0;
            ok = n != 0;
            stored += n;
        });
    return ok;
}

bool WriteDlf(const std::string& path, unsigned long long size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = Generate(size, [&](const Bytes& record) {
        return std::fwrite(record.data(), 1, record.size(), file) == record.size() ? record.size() : 0;
    });
    return std::fclose(file) == 0 && ok;
}

// VLF through the log facade, as its writers make it.
bool WriteVlf(const std::string& path, unsigned long long size)
{
    try {
        Rc::Pointer<Diag::Log::File> file =
            Diag::Log::File::open(System::Path(path.c_str()), System::Io::FileAccessMode::ReadWrite,
                                  Lang::String("bench"), 0, 0, Lang::String(""), {}, {}, nullptr, nullptr);
        bool ok = Generate(size, [&](const Bytes& record) {
            auto time = System::Time::DateTime::fromTicks(static_cast<long long>(FiletimeOf(StampOf(record))));
            file->appendPacket(reinterpret_cast<const Diag::Log::Record*>(record.data()), time, kNoId, kNoId);
            return record.size();
        });
        file->close();
        return ok;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
        return false;
    }
}

// The app's way: the item store, one log response per record.
bool WriteIsf(const std::string& path, unsigned long long size)
{
    cISFStore store;
    if (store.OpenNewFileStore(path) != kISFOk)
        return false;
    bool ok = Generate(size, [&](const Bytes& record) {
        Bytes item = LogResponse(record);
        u32 result = store.WriteItem(PROTOCOL_FROM_TARGET, static_cast<u32>(item.size()), item.data(),
                                     FiletimeOf(StampOf(record)));
        return result == kISFOk ? item.size() : 0;
    });
    return store.CloseFileStore() == kISFOk && ok;
}

// A memory device's recording: each log response HDLC-framed by the item
// store's encoder, behind the VMDL2 header when `header` is set.
bool WriteRecording(const std::string& path, unsigned long long size, bool header)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = true;
    if (header) {
        Bytes head = Vmdl2Image({});
        ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();
    }
    ok = Generate(size, [&](const Bytes& record) {
        Bytes item = LogResponse(record);
        sSharedBuffer payload(item.data(), static_cast<u32>(item.size()), kProtocolFromTarget);
        std::unique_ptr<sSharedBuffer> frame(HDLCEncode(&payload, false));
        if (!frame || !frame->HasData())
            return std::size_t{0};
        return std::fwrite(frame->data, 1, frame->length, file) == frame->length ? std::size_t{frame->length} : 0;
    }) && ok;
    return std::fclose(file) == 0 && ok;
}

bool WriteVmdl(const std::string& path, unsigned long long size)
{
    return WriteRecording(path, size, false);
}

bool WriteVmdl2(const std::string& path, unsigned long long size)
{
    return WriteRecording(path, size, true);
}

struct ChildRun
{
    double seconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

// Runs `work` in a child process; its time, its own peak RSS and whether it returned 0.
template <class Work>
ChildRun InChild(Work const& work)
{
    ChildRun run;
    int status = 0;
    auto const start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0)
        _exit(work());
    struct rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

unsigned long long OutputBytes(const std::string& directory, const std::string& input)
{
    unsigned long long total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().filename() != input)
            total += entry.file_size();
    return total;
}

void RemoveOutputs(const std::string& directory, const std::string& input)
{
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().filename() != input)
            std::filesystem::remove(entry.path());
}

struct Figures
{
    double seconds = 0; // the capture run's median
    double cat = 0;     // cat's median
    double peakMiB = 0;
    unsigned long long output = 0;
};

// The capture runs over the log in `directory` and cat of the same input,
// interleaved; the medians.
Figures Measure(const std::string& directory, const std::string& input)
{
    std::vector<double> times;
    std::vector<double> cats;
    Figures figures;
    const std::string path = directory + "/" + input;
    const std::string command = "cat '" + path + "' > '" + directory + "/cat.out'";
    for (int i = 0; i < kRepetitions; ++i) {
        RemoveOutputs(directory, input);
        std::string program = "Pakettor", log = path, output = directory + "/";
        ChildRun run = InChild([&] {
            char* argv[] = {program.data(), log.data(), output.data(), nullptr};
            return PCAP_main(3, argv);
        });
        if (!run.ok) {
            std::fprintf(stderr, "the capture run over %s failed\n", path.c_str());
            std::exit(1);
        }
        times.push_back(run.seconds);
        figures.peakMiB = std::max(figures.peakMiB, run.peakMiB);
        if (i == kRepetitions - 1)
            figures.output = OutputBytes(directory, input);
        RemoveOutputs(directory, input);
        cats.push_back(InChild([&] { return std::system(command.c_str()) == 0 ? 0 : 1; }).seconds);
    }
    RemoveOutputs(directory, input);
    figures.seconds = median(times);
    figures.cat = median(cats);
    return figures;
}

void Report(const char* name, double size, const Figures& figures)
{
    std::printf("%-11s %6.0f MB  %6.2f s %7.1f MB/s  %6.0f MB out  cat %5.3f s %7.1f MB/s  ratio %.3f  "
                "peak RSS %5.1f MiB\n",
                name, size / 1e6, figures.seconds, size / 1e6 / figures.seconds,
                static_cast<double>(figures.output) / 1e6, figures.cat, size / 1e6 / figures.cat,
                figures.cat / figures.seconds, figures.peakMiB);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::string base = argc > 1 ? argv[1] : "/tmp";
    std::string pattern = base + "/capture-road-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror(pattern.c_str());
        return 1;
    }
    const std::string directory = pattern;
    const unsigned long long size = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : kDefaultMegabytes) * kMegabyte;
    // The generator's run log and warnings stay quiet at debug level 2;
    // its Android lines go to standard error.
    struct Case
    {
        const char* name;
        const char* input;
        unsigned long long size;
        bool (*write)(const std::string&, unsigned long long);
    };
    const Case cases[] = {
        {"DLF", "heavy.dlf", size, WriteDlf},       {"VLF", "heavy.vlf", size, WriteVlf},
        {"ISF", "heavy.isf", size, WriteIsf},       {"VMDL", "heavy.vmdl", size, WriteVmdl},
        {"VMDL2", "heavy.vmdl2", size, WriteVmdl2}, {"DLF, twice", "heavy2.dlf", 2 * size, WriteDlf},
    };
    std::printf("median of %d runs, each beside cat of the same log; ratio = capture bandwidth / cat's\n",
                kRepetitions);
    const std::string only = argc > 3 ? "," + std::string(argv[3]) + "," : "";
    std::vector<double> times;
    for (const Case& c : cases) {
        if (!only.empty() && only.find("," + std::string(c.name) + ",") == std::string::npos)
            continue;
        std::string path = directory + "/" + c.input;
        if (!c.write(path, c.size)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        Figures figures = Measure(directory, c.input);
        Report(c.name, static_cast<double>(std::filesystem::file_size(path)), figures);
        times.push_back(figures.seconds);
        std::filesystem::remove(path);
    }
    if (only.empty())
        std::printf("DLF twice the size / once: time %.2f (linear: 2.00)\n", times.back() / times.front());
    std::filesystem::remove_all(directory);
    return 0;
}
