/*
 * Turns worksheets into the byte stream of a BIFF8 workbook, built as a run of records that each
 * carry a type, a length and a body. The work goes in two passes. The first cleans and sorts the
 * cells of each sheet and gathers the styles and distinct strings they need, because the globals
 * that hold those tables come before the sheets. The second writes the globals, then appends the
 * sheets, whose cells refer to styles and strings by index. Sheet positions are known only while
 * appending, so they are patched into the globals at that point.
 */
#include "Biff8Workbook.h"

#include "read/PageModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

namespace conv::doc {

namespace {

// Puts values together byte by byte, low byte first, so the output does not depend on the byte
// order of the machine.
class Bytes {
public:
    std::string data;
    void u8(uint8_t v) { data += char(v); }
    void u16(uint16_t v)
    {
        u8(v & 0xFF);
        u8(v >> 8);
    }
    void u32(uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void f64(double v)
    {
        // The double goes out as its bit pattern, low half first.
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        u32(uint32_t(bits));
        u32(uint32_t(bits >> 32));
    }
    void raw(const std::string &s) { data += s; }
};

// The length field has 16 bits and nothing is split here, so a body must already fit one record.
// Lists that can outgrow it, such as shared strings and merged ranges, are divided before they get
// here.
void record(std::string &out, uint16_t type, const std::string &body)
{
    Bytes r;
    r.u16(type);
    r.u16(uint16_t(body.size()));
    out += r.data;
    out += body;
}

bool fitsLatin1(const std::u16string &s)
{
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x100; });
}

// Unicode string with a 16-bit (or 8-bit) length, characters compressed when possible.
void unicodeString(Bytes &b, const std::u16string &s, bool shortLength)
{
    // The length counts UTF-16 units, not bytes. With the short form the caller must pass at most
    // 255 units; sheet names are cut to 31 for their part.
    if (shortLength)
        b.u8(uint8_t(s.size()));
    else
        b.u16(uint16_t(s.size()));
    bool latin1 = fitsLatin1(s);
    b.u8(latin1 ? 0 : 1);
    for (char16_t c : s) {
        if (latin1)
            b.u8(uint8_t(c));
        else
            b.u16(c);
    }
}

// Text for the string table, cut to the 32767 UTF-16 units a cell can hold. If the cut falls
// inside a surrogate pair, the first half goes too and 32766 units remain.
std::u16string cellText(const std::string &utf8)
{
    std::u16string s = toUtf16(utf8);
    if (s.size() > 32767) {
        s.resize(32767);
        if (s.back() >= 0xD800 && s.back() <= 0xDBFF)
            s.pop_back(); // never half a surrogate pair
    }
    return s;
}

// Formats that Excel knows by number; others are written as FORMAT records from 164 on.
int builtInFormat(const std::string &f)
{
    static const std::map<std::string, int> known{{"0", 1},     {"0.00", 2},  {"#,##0", 3},
                                                  {"#,##0.00", 4}, {"0%", 9}, {"0.00%", 10}};
    auto it = known.find(f);
    return it == known.end() ? -1 : it->second;
}

// Hands out format and XF indexes while the cells are scanned. Both maps only grow and emplace
// leaves an existing entry alone, so an index given to one cell stays valid for the later ones.
struct Styles {
    std::map<std::string, int> formats;          // custom format text -> index
    std::map<std::pair<int, bool>, int> xfs;    // (format index, bold) -> XF index
    static constexpr int FirstCellXf = 16;       // 15 style XFs, then the default cell XF

    int xfFor(const SheetCell &c)
    {
        // Text keeps format 0, and so does a number whose format is plain "0". Two decimals with a
        // percent sign give "0.00%", which is built-in 10, while "#,##0.000" is not built in and
        // takes the next free index from 164.
        int fmt = 0;
        if (c.isNumber) {
            std::string f = numberFormat(c);
            fmt = f == "0" ? 0 : builtInFormat(f);
            if (fmt < 0) {
                auto [it, added] = formats.emplace(f, 164 + int(formats.size()));
                fmt = it->second;
            }
        }
        // 15 is the default cell XF, written right after the 15 style XFs. Other combinations are
        // numbered from 16 in order of first use.
        if (fmt == 0 && !c.bold)
            return 15;
        auto [it, added] = xfs.emplace(std::pair{fmt, c.bold}, FirstCellXf + int(xfs.size()));
        return it->second;
    }
};

std::string xf(uint16_t font, uint16_t format, bool style, uint8_t used)
{
    Bytes b;
    b.u16(font);
    b.u16(format);
    b.u16(style ? 0xFFF5 : 0x0001); // locked; a style XF has no parent
    b.u8(0x20);                     // bottom aligned
    b.u8(0);
    b.u8(0);
    b.u8(used);
    b.u32(0);
    b.u32(0);
    b.u16(0x20C0);
    return b.data;
}

std::string font(bool bold)
{
    Bytes b;
    b.u16(200);          // 10 pt
    b.u16(bold ? 1 : 0); // readers of older versions take bold from this flag
    b.u16(0x7FFF);
    b.u16(bold ? 700 : 400);
    b.u16(0);
    b.u8(0);
    b.u8(0);
    b.u8(0);
    b.u8(0);
    unicodeString(b, u"Arial", true);
    return b.data;
}

std::string bof(uint16_t kind)
{
    Bytes b;
    b.u16(0x0600);
    b.u16(kind);
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0);
    b.u32(0x06);
    return b.data;
}

// A sheet's cells ready for writing. The three vectors run in parallel: entry k of xfs and sst
// belongs to cell k, so cells must not be reordered or erased once the other two are filled. For a
// number the sst entry is an unused 0.
struct PreparedSheet {
    std::vector<SheetCell> cells; // sorted by row, then column
    std::vector<int> xfs;
    std::vector<uint32_t> sst;
};

// Writes one sheet from its BOF to its end record. It relies on p.cells being sorted, free of
// duplicates and within the sheet limits.
std::string sheetStream(const Worksheet &sheet, const PreparedSheet &p, bool first)
{
    std::string out;
    record(out, 0x0809, bof(0x0010));
    {
        Bytes b;
        b.u16(8);
        record(out, 0x0055, b.data); // DEFCOLWIDTH
    }
    for (size_t c = 0; c < sheet.columnWidths.size() && c < size_t(MaxColumns); ++c) {
        // Widths are stored in 1/256 of a character. The upper clamp also keeps the value in 16
        // bits: 255 * 256 = 65280.
        double w = std::clamp(sheet.columnWidths[c], 1.0, 255.0);
        Bytes b;
        b.u16(uint16_t(c));
        b.u16(uint16_t(c));
        b.u16(uint16_t(std::lround(w * 256)));
        b.u16(15);
        b.u16(0);
        b.u16(0);
        record(out, 0x007D, b.data); // COLINFO
    }
    {
        // Starting from -1 makes the exclusive ends below come out as 0 for a sheet without cells.
        int lastRow = -1, lastCol = -1;
        for (const SheetCell &c : p.cells) {
            lastRow = std::max(lastRow, c.row);
            lastCol = std::max(lastCol, c.column);
        }
        Bytes b;
        b.u32(0);
        b.u32(uint32_t(lastRow + 1));
        b.u16(0);
        b.u16(uint16_t(lastCol + 1));
        b.u16(0);
        record(out, 0x0200, b.data); // DIMENSIONS
    }
    // Cells in blocks of 32 rows, each block led by its ROW records.
    size_t i = 0;
    while (i < p.cells.size()) {
        // First row after the block: a cell in row 40 gives (40 / 32 + 1) * 32 = 64. Blocks
        // without cells are passed over, since the next one starts from the next cell present.
        int blockEnd = (p.cells[i].row / 32 + 1) * 32;
        size_t j = i;
        while (j < p.cells.size() && p.cells[j].row < blockEnd)
            ++j;
        // One ROW record for each row that has cells. The inner loop moves k past the row, and the
        // sort order makes its last cell the rightmost.
        for (size_t k = i; k < j;) {
            int row = p.cells[k].row;
            int firstCol = p.cells[k].column, lastCol = firstCol;
            while (k < j && p.cells[k].row == row)
                lastCol = p.cells[k++].column;
            Bytes b;
            b.u16(uint16_t(row));
            b.u16(uint16_t(firstCol));
            b.u16(uint16_t(lastCol + 1));
            b.u16(0x00FF);
            b.u16(0);
            b.u16(0);
            b.u32(0x000F0100);
            record(out, 0x0208, b.data); // ROW
        }
        for (size_t k = i; k < j; ++k) {
            const SheetCell &c = p.cells[k];
            Bytes b;
            b.u16(uint16_t(c.row));
            b.u16(uint16_t(c.column));
            b.u16(uint16_t(p.xfs[k]));
            if (!c.isNumber) {
                b.u32(p.sst[k]);
                record(out, 0x00FD, b.data); // LABELSST
            } else if (auto rk = rkValue(c.number)) {
                b.u32(*rk);
                record(out, 0x027E, b.data); // RK
            } else {
                b.f64(c.number);
                record(out, 0x0203, b.data); // NUMBER
            }
        }
        i = j;
    }
    {
        Bytes b;
        b.u16(first ? 0x06B6 : 0x00B6); // grid, headers, zeros; the first sheet selected
        b.u16(0);
        b.u16(0);
        b.u32(0x40);
        b.u16(0);
        b.u16(0);
        b.u32(0);
        record(out, 0x023E, b.data); // WINDOW2
    }
    // MERGEDCELLS: at most 1026 ranges a record.
    for (size_t i = 0; i < sheet.merged.size(); i += 1026) {
        const size_t n = std::min<size_t>(1026, sheet.merged.size() - i);
        Bytes b;
        b.u16(uint16_t(n));
        for (size_t k = i; k < i + n; ++k) {
            const MergedRange &m = sheet.merged[k];
            b.u16(uint16_t(m.firstRow));
            b.u16(uint16_t(m.lastRow));
            b.u16(uint16_t(m.firstColumn));
            b.u16(uint16_t(m.lastColumn));
        }
        record(out, 0x00E5, b.data);
    }
    record(out, 0x000A, {});
    return out;
}

} // namespace

// Builds the format text that Styles looks up, so its spelling must match the keys of the built-in
// table. Grouped with two decimals gives "#,##0.00"; decimals beyond 15 are cut to 15, and zero or
// fewer add no point.
std::string numberFormat(const SheetCell &c)
{
    std::string f = c.grouped ? "#,##0" : "0";
    if (c.decimals > 0)
        f += '.' + std::string(size_t(std::min(c.decimals, 15)), '0');
    if (c.percent)
        f += '%';
    return f;
}


// Packs a number into 32 bits when that loses nothing, otherwise returns nothing and the caller
// writes the full double. The low two bits tell the form: bit 1 marks an integer, bit 0 a value
// multiplied by 100.
std::optional<uint32_t> rkValue(double v)
{
    auto asInt = [](double d) -> std::optional<uint32_t> {
        // The integer has 30 bits with its sign, hence the range from -2^29 to 2^29 - 1. The value
        // 1 becomes 1 << 2 | 2 = 6.
        if (d != std::floor(d) || d < -536870912.0 || d > 536870911.0)
            return std::nullopt;
        return uint32_t(int32_t(d)) << 2 | 2;
    };
    if (auto r = asInt(v))
        return r;
    double hundred = v * 100;
    // The tolerance lets through products that are slightly off: 1.1 * 100 is not exactly 110 in
    // binary. The division below then proves that 110 / 100 gives back the very same double, and
    // 1.1 is stored as 110 << 2 | 3 = 443.
    if (std::fabs(hundred - std::round(hundred)) < 1e-9 * std::max(1.0, std::fabs(hundred))) {
        double rounded = std::round(hundred);
        if (rounded / 100 == v)
            if (auto r = asInt(rounded))
                return *r | 1;
    }
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    // A double can also be kept as its upper 32 bits when the lower 34 bits are zero, which leaves
    // both flag bits clear. 0.125 passes this way as 0x3FC00000.
    if ((bits & 0xFFFFFFFFull) == 0 && (bits >> 32 & 3) == 0)
        return uint32_t(bits >> 32);
    return std::nullopt;
}

// Lays the strings out over one SST record and as many CONTINUE records as needed, with an index
// of bucket positions beside them. streamOffset must be the place in the final stream where the
// first of these records will stand, as the index holds absolute positions.
SharedStrings sharedStringRecords(const std::vector<std::u16string> &strings, uint32_t totalUses,
                                  uint32_t streamOffset)
{
    std::vector<std::string> bodies(1);
    bodies[0].reserve(MaxRecordData);
    {
        Bytes b;
        b.u32(totalUses);
        b.u32(uint32_t(strings.size()));
        bodies[0] = b.data;
    }
    // Growing the bucket with the table keeps the count at 128 buckets or fewer. 10000 strings
    // give 10000 / 128 + 1 = 79 a bucket and so 127 buckets.
    const size_t perBucket = std::max<size_t>(8, strings.size() / 128 + 1);
    std::vector<std::pair<size_t, size_t>> bucketStarts; // record index, offset in its data

    for (size_t n = 0; n < strings.size(); ++n) {
        const std::u16string &s = strings[n];
        const bool latin1 = fitsLatin1(s);
        const size_t unit = latin1 ? 1 : 2;
        // The length and flags of a string never split from its first character.
        if (MaxRecordData - bodies.back().size() < 3 + unit)
            bodies.emplace_back();
        // Noted after the possible move to a new record, so that the position is where the
        // string's header really starts.
        if (n % perBucket == 0)
            bucketStarts.emplace_back(bodies.size() - 1, bodies.back().size());
        Bytes h;
        h.u16(uint16_t(s.size()));
        h.u8(latin1 ? 0 : 1);
        bodies.back() += h.data;
        size_t done = 0;
        while (done < s.size()) {
            // Whole characters only: with one byte left and two-byte characters the room is 0, and
            // the character moves to the next record.
            size_t room = (MaxRecordData - bodies.back().size()) / unit;
            if (room == 0) {
                bodies.emplace_back();
                bodies.back() += char(latin1 ? 0 : 1); // a continued string repeats its flags
                continue;
            }
            size_t count = std::min(room, s.size() - done);
            Bytes c;
            for (size_t k = 0; k < count; ++k) {
                if (latin1)
                    c.u8(uint8_t(s[done + k]));
                else
                    c.u16(s[done + k]);
            }
            bodies.back() += c.data;
            done += count;
        }
    }

    SharedStrings out;
    std::vector<uint32_t> recordStart;
    for (size_t r = 0; r < bodies.size(); ++r) {
        recordStart.push_back(streamOffset + uint32_t(out.records.size()));
        record(out.records, r == 0 ? 0x00FC : 0x003C, bodies[r]);
    }
    Bytes e;
    e.u16(uint16_t(perBucket));
    // The 4 steps over the record header. The first string follows the two counts at offset 8 of
    // the first body, so its entry is streamOffset + 12, and 12 within the record.
    for (auto [rec, offset] : bucketStarts) {
        e.u32(recordStart[rec] + 4 + uint32_t(offset));
        e.u16(uint16_t(4 + offset));
        e.u16(0);
    }
    // EXTSST itself has room for 1023 buckets, which 128 strings per bucket never exceed.
    record(out.extSst, 0x00FF, e.data);
    return out;
}

// Makes a name usable for a sheet: forbidden characters become underscores, the length is held to
// 31 UTF-16 units and an empty name becomes "Sheet".
std::string sheetName(const std::string &wanted)
{
    std::u16string s;
    for (char16_t c : toUtf16(wanted))
        s += (c == '[' || c == ']' || c == ':' || c == '*' || c == '?' || c == '/' || c == '\\') ? u'_' : c;
    if (s.size() > 31)
        s.resize(31);
    if (s.empty())
        s = u"Sheet";
    std::string out;
    // Back to UTF-8, joining surrogate pairs into one code point. A high half left at the end by
    // the cut above becomes an underscore.
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = '_';
        appendUtf8(out, c);
    }
    return out;
}

// Order matters throughout: styles and strings are complete before the globals are written, and
// the globals before the first sheet.
std::string workbookStream(const std::vector<Worksheet> &sheets)
{
    Styles styles;
    std::vector<std::u16string> strings;
    std::unordered_map<std::u16string, uint32_t> stringIndex;
    uint32_t stringUses = 0;
    std::vector<PreparedSheet> prepared(sheets.size());
    for (size_t s = 0; s < sheets.size(); ++s) {
        PreparedSheet &p = prepared[s];
        p.cells = sheets[s].cells;
        // Done before duplicates are removed, so an empty text cannot displace a filled cell at
        // the same position.
        std::erase_if(p.cells, [](const SheetCell &c) {
            return c.row < 0 || c.row >= MaxRows || c.column < 0 || c.column >= MaxColumns
                   || (!c.isNumber && c.text.empty());
        });
        const auto byPosition = [](const SheetCell &a, const SheetCell &b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        };
        // Cells mostly come row by row already.
        if (!std::is_sorted(p.cells.begin(), p.cells.end(), byPosition))
            std::stable_sort(p.cells.begin(), p.cells.end(), byPosition);
        // Only neighbours are compared, which the sorting makes sufficient. Because the sort is
        // stable, the first cell given for a position is the one that stays.
        p.cells.erase(std::unique(p.cells.begin(), p.cells.end(),
                                  [](const SheetCell &a, const SheetCell &b) {
                                      return a.row == b.row && a.column == b.column;
                                  }),
                      p.cells.end());
        for (const SheetCell &c : p.cells) {
            p.xfs.push_back(styles.xfFor(c));
            uint32_t index = 0;
            if (!c.isNumber) {
                std::u16string text = cellText(c.text);
                // The candidate index is the string's future place in the list. It is taken up
                // only if the text is new; a repeated text gets the index of its first use.
                auto [it, added] = stringIndex.emplace(text, uint32_t(strings.size()));
                if (added)
                    strings.push_back(std::move(text));
                index = it->second;
                ++stringUses;
            }
            p.sst.push_back(index);
        }
    }

    std::string globals;
    record(globals, 0x0809, bof(0x0005));
    {
        Bytes b;
        b.u16(1200);
        record(globals, 0x0042, b.data); // CODEPAGE: UTF-16
    }
    {
        Bytes b;
        b.u16(0);
        b.u16(0);
        b.u16(0x3A5C);
        b.u16(0x23BE);
        b.u16(0x0038);
        b.u16(0);
        b.u16(0);
        b.u16(1);
        b.u16(0x0258);
        record(globals, 0x003D, b.data); // WINDOW1
    }
    {
        Bytes b;
        b.u16(0);
        record(globals, 0x0022, b.data); // DATEMODE: 1900
    }
    // Fonts 0 to 3 are the regular font (index 4 does not exist), font 5 is bold.
    for (int i = 0; i < 4; ++i)
        record(globals, 0x0031, font(false));
    record(globals, 0x0031, font(true));
    // The map runs in order of text, not of index, which does no harm because each record carries
    // its own index.
    for (const auto &[text, index] : styles.formats) {
        Bytes b;
        b.u16(uint16_t(index));
        unicodeString(b, toUtf16(text), false);
        record(globals, 0x041E, b.data);
    }
    for (int i = 0; i < 15; ++i)
        record(globals, 0x00E0, xf(0, 0, true, i == 0 ? 0x00 : 0xF4));
    record(globals, 0x00E0, xf(0, 0, false, 0x00));
    // XF records carry no index; their position is what cells refer to. The map is ordered by
    // format and boldness, so the entries are sorted back by index before they are written after
    // the 16 fixed ones.
    std::vector<std::pair<int, std::pair<int, bool>>> cellXfs;
    for (const auto &[key, index] : styles.xfs)
        cellXfs.push_back({index, key});
    std::sort(cellXfs.begin(), cellXfs.end());
    for (const auto &[index, key] : cellXfs)
        record(globals, 0x00E0, xf(key.second ? 5 : 0, uint16_t(key.first), false, 0x0C));
    {
        Bytes b;
        b.u16(0x8000);
        b.u8(0);
        b.u8(0xFF);
        record(globals, 0x0293, b.data); // STYLE: Normal
    }
    std::vector<size_t> sheetOffsetAt;
    for (const Worksheet &sheet : sheets) {
        Bytes b;
        // Position of the offset field, just past the 4 bytes of the record header. It stays right
        // in the final stream because the globals stand at its start and later data is only
        // appended.
        sheetOffsetAt.push_back(globals.size() + 4);
        b.u32(0); // filled in below
        b.u8(0);
        b.u8(0);
        unicodeString(b, toUtf16(sheetName(sheet.name)), true);
        record(globals, 0x0085, b.data); // BOUNDSHEET
    }
    // The current size is passed as the place of the first string record, so nothing may be added
    // to the globals between this call and the appending of its records.
    SharedStrings sst = sharedStringRecords(strings, stringUses, uint32_t(globals.size()));
    globals += sst.records;
    globals += sst.extSst;
    record(globals, 0x000A, {});

    std::string stream = std::move(globals);
    for (size_t s = 0; s < sheets.size(); ++s) {
        // The sheet begins at the present end of the stream; that position goes into its
        // BOUNDSHEET record, low byte first, before the sheet is appended.
        uint32_t offset = uint32_t(stream.size());
        for (int k = 0; k < 4; ++k)
            stream[sheetOffsetAt[s] + k] = char((offset >> (8 * k)) & 0xFF);
        stream += sheetStream(sheets[s], prepared[s], s == 0);
    }
    return stream;
}

} // namespace conv::doc
