// The fuzz target without libFuzzer: runs every file named on the command line (and every file
// in a folder named there) through LLVMFuzzerTestOneInput once, each in a process of its own,
// so any compiler builds it and CTest can replay a corpus. A process killed by a signal (a
// sanitizer report, an assertion) fails the run; exit code 3 is the converter's own end of a
// page that ignores its time budget.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Present in a build with AddressSanitizer: nonzero when memory was lost.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

std::vector<std::filesystem::path> inputs(int argc, char **argv)
{
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        if (std::filesystem::is_directory(argv[i])) {
            std::vector<std::filesystem::path> inFolder;
            for (const auto &entry : std::filesystem::directory_iterator(argv[i]))
                if (entry.is_regular_file())
                    inFolder.push_back(entry.path());
            std::sort(inFolder.begin(), inFolder.end());
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        } else {
            files.emplace_back(argv[i]);
        }
    }
    return files;
}

// 0 when the input went through, else the process's wait status.
int runOne(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return -1;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        _exit(__lsan_do_recoverable_leak_check && __lsan_do_recoverable_leak_check() ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::filesystem::path> files = inputs(argc, argv);
    if (files.empty()) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    int failed = 0;
    for (const auto &file : files) {
        const int status = runOne(file);
        if (status == 0) {
            std::printf("ok      %s\n", file.c_str());
        } else if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
            std::printf("ended   %s (a page passed its hard deadline)\n", file.c_str());
        } else {
            std::printf("FAILED  %s (%s %d)\n", file.c_str(),
                        WIFSIGNALED(status) ? "signal" : "status",
                        WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
            ++failed;
        }
    }
    std::printf("%zu inputs, %d failed\n", files.size(), failed);
    return failed == 0 ? 0 : 1;
}
