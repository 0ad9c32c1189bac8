/*
 * Wraps the workbook's bytes in 512-byte sectors: a header, the stream, one directory sector, the
 * allocation table and, for large books, extra sectors listing where that table lies. Sector
 * counts are settled first, and the header, table and directory are then filled from them. Sector
 * n starts at byte 512 * (n + 1), as the header has no number, so the pieces must be appended in
 * the order in which their start numbers were worked out.
 */
#include "CompoundFile.h"

#include <cstdint>
#include <vector>

namespace conv::doc {

namespace {

constexpr uint32_t FreeSect = 0xFFFFFFFF;
constexpr uint32_t EndOfChain = 0xFFFFFFFE;
constexpr uint32_t FatSect = 0xFFFFFFFD;
constexpr uint32_t DifSect = 0xFFFFFFFC;
constexpr uint32_t NoStream = 0xFFFFFFFF;
constexpr size_t SectorSize = 512;
constexpr size_t IdsPerSector = SectorSize / 4;
constexpr size_t HeaderDifat = 109;

void put16(std::string &b, size_t at, uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

// Writes the low byte first, over bytes that exist already; b must reach at + 4, as nothing here
// grows it.
void put32(std::string &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

std::string directoryEntry(const std::u16string &name, uint8_t type, uint32_t child, uint32_t start,
                           uint32_t size)
{
    std::string e(128, '\0');
    for (size_t i = 0; i < name.size() && i < 31; ++i)
        put16(e, 2 * i, name[i]);
    // The length is in bytes and counts the ending zero: "Workbook" gives 2 * (8 + 1) = 18.
    put16(e, 64, name.empty() ? 0 : uint16_t(2 * (name.size() + 1)));
    e[66] = char(type);
    e[67] = 1; // black
    put32(e, 68, NoStream);
    put32(e, 72, NoStream);
    put32(e, 76, child);
    put32(e, 116, start);
    put32(e, 120, size);
    return e;
}

} // namespace

std::string compoundFileWithWorkbook(std::string workbook)
{
    if (workbook.size() < 4096)
        workbook.resize(4096, '\0');
    // Taken before rounding up to whole sectors, so the directory keeps the stream's length: 5000
    // bytes stay 5000 while the data grows to 5120.
    const uint32_t streamSize = uint32_t(workbook.size());
    workbook.resize((workbook.size() + SectorSize - 1) / SectorSize * SectorSize, '\0');
    const size_t streamSectors = workbook.size() / SectorSize;
    const size_t dirSectors = 1;

    // The allocation table must cover itself and the extra table of its own sector numbers.
    size_t fatSectors = 1, difatSectors = 0;
    // More table sectors can call for still more, so this repeats until the counts hold. With 127
    // stream sectors the first pass totals 129, over the 128 ids of one sector; the second totals
    // 130 with two and stops.
    for (;;) {
        size_t total = streamSectors + dirSectors + fatSectors + difatSectors;
        size_t needFat = (total + IdsPerSector - 1) / IdsPerSector;
        // The header lists 109 table sectors and each extra sector 127, its last id being a link:
        // 236 need one extra sector, 237 need two.
        size_t needDifat = needFat > HeaderDifat ? (needFat - HeaderDifat + IdsPerSector - 2) / (IdsPerSector - 1) : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const uint32_t dirStart = uint32_t(streamSectors);
    const uint32_t fatStart = dirStart + uint32_t(dirSectors);
    const uint32_t difatStart = fatStart + uint32_t(fatSectors);

    std::vector<uint32_t> fat(fatSectors * IdsPerSector, FreeSect);
    for (size_t i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? uint32_t(i + 1) : EndOfChain;
    fat[dirStart] = EndOfChain;
    for (size_t i = 0; i < fatSectors; ++i)
        fat[fatStart + i] = FatSect;
    for (size_t i = 0; i < difatSectors; ++i)
        fat[difatStart + i] = DifSect;

    std::string header(SectorSize, '\0');
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i)
        header[i] = char(signature[i]);
    put16(header, 24, 0x003E);
    put16(header, 26, 0x0003);
    put16(header, 28, 0xFFFE);
    put16(header, 30, 9);
    put16(header, 32, 6);
    put32(header, 44, uint32_t(fatSectors));
    put32(header, 48, dirStart);
    put32(header, 56, 4096);
    put32(header, 60, EndOfChain);
    put32(header, 68, difatSectors ? difatStart : EndOfChain);
    put32(header, 72, uint32_t(difatSectors));
    for (size_t i = 0; i < HeaderDifat; ++i)
        put32(header, 76 + 4 * i, i < fatSectors ? fatStart + uint32_t(i) : FreeSect);

    std::string out;
    out.reserve(SectorSize * (1 + streamSectors + dirSectors + fatSectors + difatSectors));
    out += header;
    out += workbook;
    std::string dir;
    // The root's child is entry 1, the workbook; its start is the end mark because there is no
    // mini stream.
    dir += directoryEntry(u"Root Entry", 5, 1, EndOfChain, 0);
    dir += directoryEntry(u"Workbook", 2, NoStream, 0, streamSize);
    dir += directoryEntry(u"", 0, NoStream, 0, 0);
    dir += directoryEntry(u"", 0, NoStream, 0, 0);
    out += dir;
    std::string fatBytes(fat.size() * 4, '\0');
    for (size_t i = 0; i < fat.size(); ++i)
        put32(fatBytes, 4 * i, fat[i]);
    out += fatBytes;
    for (size_t d = 0; d < difatSectors; ++d) {
        std::string sector(SectorSize, '\0');
        for (size_t i = 0; i < IdsPerSector - 1; ++i) {
            // The extra sectors carry on after the header's 109 ids: the first begins at table
            // sector 109, the second at 236.
            size_t n = HeaderDifat + d * (IdsPerSector - 1) + i;
            put32(sector, 4 * i, n < fatSectors ? fatStart + uint32_t(n) : FreeSect);
        }
        put32(sector, SectorSize - 4, d + 1 < difatSectors ? difatStart + uint32_t(d + 1) : EndOfChain);
        out += sector;
    }
    return out;
}

} // namespace conv::doc
