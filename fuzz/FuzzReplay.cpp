// Runs a libFuzzer harness without libFuzzer, for the tests: every seed in the folders given, then
// a fixed number of mutations of them drawn from a fixed random sequence, so that every run feeds
// the harness the same inputs. It keeps a harness building and running with the compiler of the
// tests; the coverage-guided search itself is scripts/fuzz-show-file and scripts/fuzz-pictures.
//
//   <harness>_replay [--mutations N] [--max-len BYTES] [--crash-file FILE] FOLDER...
//
// A harness reports a fault by crashing (std::abort, or a sanitizer's report). The input it was
// running is then written to the crash file (default: crash-input in the working folder), and the
// run ends with the signal, so the failing input can be replayed with the libFuzzer target.

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

using Bytes = std::vector<std::uint8_t>;

// The input being run and where it goes when the harness crashes on it; read by the signal
// handler, so plain pointers set before each run.
const std::uint8_t* gCurrentData = nullptr;
std::size_t gCurrentSize = 0;
std::string gCrashFile = "crash-input";
const char* gCurrentName = "";

void writeAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written <= 0)
            return;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void onCrash(int signal) {
    const int fd = ::open(gCrashFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        writeAll(fd, gCurrentData, gCurrentSize);
        ::close(fd);
    }
    static const char kText[] = "fuzz replay: the harness crashed on ";
    writeAll(2, kText, sizeof kText - 1);
    writeAll(2, gCurrentName, std::strlen(gCurrentName));
    static const char kSaved[] = "; the input is saved as ";
    writeAll(2, kSaved, sizeof kSaved - 1);
    writeAll(2, gCrashFile.c_str(), gCrashFile.size());
    writeAll(2, "\n", 1);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A sanitizer reports the faults it sees with handlers of its own and then aborts: those handlers
// stay, and the abort reaches ours.
void watchForCrashes() {
    for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction current {};
        if (signal == SIGABRT ||
            (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL))
            std::signal(signal, onCrash);
    }
}

// Inputs that take longer than this are named on stderr, as libFuzzer's -report_slow_units does:
// they are what makes the test slow.
constexpr auto kSlow = std::chrono::milliseconds(500);

void run(const Bytes& input, const char* name) {
    gCurrentData = input.data();
    gCurrentSize = input.size();
    gCurrentName = name;
    const auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(input.data(), input.size());
    const auto took = std::chrono::steady_clock::now() - start;
    if (took > kSlow)
        std::fprintf(
            stderr, "fuzz replay: %s (%zu bytes) took %lld ms\n", name, input.size(),
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

// The bytes a mutation likes to plant: the ends of signed and unsigned fields.
constexpr std::array<std::uint32_t, 10> kInteresting = {0,      1,      0x7F,   0x80,       0xFF,
                                                        0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};

// One to four of libFuzzer's simpler mutations: flip a bit, set a byte, plant an interesting value
// of 1, 2 or 4 bytes in either byte order, insert or erase bytes, copy a part over another, cut.
Bytes mutate(Bytes input, std::mt19937& random, std::size_t maxLen) {
    const auto below = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };
    const int count = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < count; ++i) {
        if (input.empty()) {
            input.push_back(static_cast<std::uint8_t>(random()));
            continue;
        }
        const std::size_t at = below(input.size());
        switch (random() % 8) {
        case 0:
            input[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            break;
        case 1:
            input[at] = static_cast<std::uint8_t>(random());
            break;
        case 2: {
            const std::uint32_t value = kInteresting[below(kInteresting.size())];
            const std::size_t width = std::size_t{1} << (random() % 3);
            const bool bigEndian = random() % 2;
            for (std::size_t b = 0; b < width && at + b < input.size(); ++b) {
                const std::size_t shift = 8 * (bigEndian ? width - 1 - b : b);
                input[at + b] = static_cast<std::uint8_t>(value >> shift);
            }
            break;
        }
        case 3: {
            const std::size_t n = 1 + below(16);
            Bytes planted(n);
            for (auto& byte : planted)
                byte = static_cast<std::uint8_t>(random());
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), planted.begin(), planted.end());
            break;
        }
        case 4: {
            const std::size_t n = std::min(input.size() - at, 1 + below(64));
            input.erase(input.begin() + static_cast<std::ptrdiff_t>(at),
                        input.begin() + static_cast<std::ptrdiff_t>(at + n));
            break;
        }
        case 5: {
            const std::size_t from = below(input.size());
            const std::size_t n = std::min({input.size() - from, input.size() - at, 1 + below(64)});
            std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(from), n,
                        input.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        }
        case 6:
            input.resize(at);
            break;
        default:
            input[at] = static_cast<std::uint8_t>(input[at] + 1 + below(8));
            break;
        }
    }
    if (input.size() > maxLen)
        input.resize(maxLen);
    return input;
}

struct Seed {
    std::string name;
    Bytes bytes;
};

std::vector<Seed> readSeeds(const std::vector<std::string>& folders, std::size_t maxLen) {
    std::vector<Seed> seeds;
    for (const std::string& folder : folders) {
        std::vector<std::filesystem::path> paths;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file())
                paths.push_back(entry.path());
        std::sort(paths.begin(), paths.end()); // the same order on every file system
        for (const auto& path : paths) {
            std::ifstream in(path, std::ios::binary);
            Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            bytes.resize(std::min(bytes.size(), maxLen));
            seeds.push_back({path.filename().string(), std::move(bytes)});
        }
    }
    return seeds;
}

int usage() {
    std::fprintf(stderr, "usage: replay [--mutations N] [--max-len BYTES] [--crash-file FILE] FOLDER...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    long mutations = 1000;
    long maxLen = 65536;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--mutations" || arg == "--max-len" || arg == "--crash-file") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--crash-file") {
                gCrashFile = value;
                continue;
            }
            char* end = nullptr;
            const long number = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || number < (arg == "--max-len" ? 1 : 0))
                return usage();
            (arg == "--mutations" ? mutations : maxLen) = number;
        } else if (!arg.empty() && arg[0] != '-') {
            folders.push_back(arg);
        } else {
            return usage();
        }
    }
    if (folders.empty())
        return usage();
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    const std::vector<Seed> seeds = readSeeds(folders, static_cast<std::size_t>(maxLen));
    if (seeds.empty()) {
        std::fprintf(stderr, "fuzz replay: no seeds in the folders given\n");
        return 1;
    }
    watchForCrashes();
    for (const Seed& seed : seeds)
        run(seed.bytes, seed.name.c_str());
    std::mt19937 random(20240601u);
    std::string name;
    for (long i = 0; i < mutations; ++i) {
        const Seed& seed = seeds[random() % seeds.size()];
        name = seed.name + " mutation " + std::to_string(i);
        run(mutate(seed.bytes, random, static_cast<std::size_t>(maxLen)), name.c_str());
    }
    std::printf("fuzz replay: %zu seeds and %ld mutations ran\n", seeds.size(), mutations);
    return 0;
}
