// Fuzz target: one input as a PDF file in memory, opened and counted as the converter does,
// then its first pages through one mode: Word (RTF), Excel (BIFF8), HTML, page images or
// multipage TIFF. The outputs are staged in a folder in memory and never committed, so the
// transaction removes them. The mode and its options (layout, image format, colour depth,
// compression, ...) are picked from a hash of the input, so one input always takes one path.
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "Arguments.h"
#include "ConvError.h"
#include "InputDocument.h"
#include "MupdfContext.h"
#include "OutputTransaction.h"
#include "PageBudget.h"
#include "RasterModes.h"
#include "Session.h"
#include "documents/DocumentModes.h"

using namespace conv;

namespace {

constexpr int kPages = 2; // pages converted per input
constexpr size_t kMemoryCap = 1024u << 20;
constexpr std::chrono::milliseconds kPageBudget{4000};

std::filesystem::path g_outputFolder;

// Closes a file descriptor.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

template <size_t N>
const char *pick(const char *const (&words)[N], uint64_t &bits)
{
    const char *w = words[bits % N];
    bits /= N;
    return w;
}

// The 23 positions for one mode, the options taken from `bits`.
std::vector<std::string> arguments(const std::string &mode, const std::string &input, uint64_t bits)
{
    static const char *const layouts[] = {"Flowing", "Continuous", "Exact"};
    static const char *const excelModes[] = {"WithFormatting", "WithoutFormatting"};
    static const char *const sheets[] = {"SingleSheet", "NotSingleSheet"};
    static const char *const keep[] = {"PreserveImages", "NotPreserveImages"};
    static const char *const inline_[] = {"IncludeImagesInHTML", "NotIncludeImagesInHTML"};
    static const char *const quality[] = {"90", "100"};
    static const char *const formats[] = {"PNG", "JPG", "GIF", "BMP", "TIFF"};
    static const char *const depths[] = {words::ColorMono, words::ColorGray24, words::ColorGray32,
                                         words::ColorRgb24, words::ColorRgb32};
    static const char *const resizing[] = {"(None)", "(None)", "Width", "Height"};
    static const char *const compressions[] = {"(None)", "CCITT3", "CCITT4", "LZW", "RLE"};
    const std::string output = (g_outputFolder / "out.bin").string();
    // Small rasters: the image writers see every kind of page at a fraction of the cost.
    return {mode, input, output, "1", std::to_string(kPages), pick(layouts, bits), "1", "2",
            pick(excelModes, bits), pick(sheets, bits), "1", pick(keep, bits), pick(inline_, bits),
            pick(quality, bits), "title", pick(formats, bits), "18", pick(depths, bits),
            pick(resizing, bits), "40", "18", pick(depths, bits), pick(compressions, bits)};
}

void convert(const std::vector<std::string> &args)
{
    const Job job = parseArguments(args);
    MupdfContext engine(kMemoryCap);
    fz_context *ctx = engine.get();
    PageBudget budget(kPageBudget, &engine.cap());
    OutputTransaction out;
    out.protect(job.input);
    out.noteTargets({job.output});
    const DocumentPtr doc = openInputPdf(ctx, job.input);
    const int pageCount = countPages(ctx, doc.get(), job.input);
    Session session{ctx, doc.get(), selectPages(job.firstPage, job.lastPage, pageCount), out, budget};
    budget.setDocumentLimit(kPageBudget * (kPages + 1));
    if (job.mode == "IMAGE")
        ConvertImage(job, session);
    else if (job.mode == "MultipageTIFF")
        ConvertMultipageTiff(job, session);
    else if (job.mode == "WORD")
        ConvertWord(job, session);
    else if (job.mode == "EXCEL")
        ConvertExcel(job, session);
    else
        ConvertHtml(job, session);
    // Not committed: the transaction removes what the mode staged.
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("PDFBATCH_THREADS", "1", 1);
    // A document that needs a password reads it from standard input: give it none.
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    close(null);
    // Outputs go to memory when the system has a memory file system.
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string folder = (base / "fuzz_convert.XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::perror("fuzz_convert: cannot make the output folder");
        std::abort();
    }
    g_outputFolder = folder;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_outputFolder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Descriptor file{memfd_create("input.pdf", MFD_CLOEXEC)};
    if (file.fd < 0 || write(file.fd, data, size) != ssize_t(size))
        std::abort();
    const std::string input = "/proc/self/fd/" + std::to_string(file.fd);
    uint64_t choices = std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char *>(data), size));
    static const char *const modes[] = {"WORD", "EXCEL", "HTML", "IMAGE", "MultipageTIFF"};
    const char *mode = pick(modes, choices);
    try {
        convert(arguments(mode, input, choices));
    } catch (const ConvError &) {
        // The converter's own verdict on a bad input: exit code 2, 3 or 4.
    }
    return 0;
}
