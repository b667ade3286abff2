// Writes the library's code-page tables (a C++ source) from the build
// machine's iconv. Each byte, and each lead byte with each trail byte, is
// converted alone from the initial state, so that no page's composing of
// characters comes in.
// Usage: code_page_generator OUTPUT.cpp
#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Marks bytes and pairs with no character, both in the tables and as the code point of invalid and
// incomplete outcomes; convert rejects a real conversion to it, so the mark is unambiguous.
constexpr std::uint16_t kInvalid = 0xFFFD;
// Divides the single-byte table into a low half, 0 to 0x7F, and a high half; lead bytes are
// indexed from here.
constexpr std::size_t kHalf = 0x80;

// The DWG code-page numbers with a table, by the iconv name of their page.
// The legacy double-byte numbers (22 DOS932, 24 BIG5, 25 KSC5601, 26 JOHAB,
// 31 GB2312) take the Windows pages that extend their character sets.
struct NumberedPage {
  std::uint16_t number;
  const char* charset;
};
// Several numbers share a charset, such as 22 and 38 with CP932; generate reads each charset once
// and write_lookup points every number with that charset at the same table.
constexpr NumberedPage kNumberedPages[] = {
    {2, "ISO-8859-1"}, {3, "ISO-8859-2"}, {4, "ISO-8859-3"}, {5, "ISO-8859-4"},  {6, "ISO-8859-5"},
    {7, "ISO-8859-6"}, {8, "ISO-8859-7"}, {9, "ISO-8859-8"}, {10, "ISO-8859-9"}, {11, "CP437"},
    {12, "CP850"},     {13, "CP852"},     {14, "CP855"},     {15, "CP857"},      {16, "CP860"},
    {17, "CP861"},     {18, "CP863"},     {19, "CP864"},     {20, "CP865"},      {21, "CP869"},
    {22, "CP932"},     {23, "MACINTOSH"}, {24, "CP950"},     {25, "CP949"},      {26, "JOHAB"},
    {27, "CP866"},     {28, "CP1250"},    {29, "CP1251"},    {30, "CP1252"},     {31, "CP936"},
    {32, "CP1253"},    {33, "CP1254"},    {34, "CP1255"},    {35, "CP1256"},     {36, "CP1257"},
    {37, "CP874"},     {38, "CP932"},     {39, "CP936"},     {40, "CP949"},      {41, "CP950"},
    {42, "JOHAB"},     {44, "CP1258"},
};
// One past the highest number, 44; numbers without an entry, such as 0, 1 and 43, stay nullptr in
// the lookup.
constexpr std::uint16_t kNumberCount = 45;

// incomplete is iconv's EINVAL, a sequence that needs more bytes, which read_page takes as a lead
// byte.
enum class Outcome { character, invalid, incomplete };

struct Conversion {
  Outcome outcome;
  std::uint16_t code_point;
};

class Converter {
 public:
  // Converts into UTF-32LE so that each character comes out as exactly four little-endian bytes.
  explicit Converter(const std::string& charset)
      : charset_(charset), cd_(iconv_open("UTF-32LE", charset.c_str())) {
    if (cd_ == kFailed) throw std::runtime_error("iconv has no " + charset);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // One or two bytes alone; a valid sequence must give one code point below
  // 0x10000 other than U+FFFD.
  Conversion convert(std::array<char, 2> bytes, std::size_t count) {
    // Resets the conversion state, so every call starts from the initial state whatever earlier
    // calls left behind.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = bytes.data();
    std::size_t in_left = count;
    // Room for four code points, so output longer than one reaches the length check below.
    std::array<unsigned char, 16> out_bytes{};
    char* out = reinterpret_cast<char*>(out_bytes.data());
    std::size_t out_left = out_bytes.size();
    // EILSEQ means the bytes form no character, EINVAL means the sequence is cut short; any other
    // error aborts the run.
    if (iconv(cd_, &in, &in_left, &out, &out_left) == kError) {
      if (errno == EILSEQ) return {Outcome::invalid, kInvalid};
      if (errno == EINVAL) return {Outcome::incomplete, kInvalid};
      fail("fails");
    }
    // A page that holds a character back for composing gives it now.
    if (iconv(cd_, nullptr, nullptr, &out, &out_left) == kError) fail("fails to flush");
    // Exactly four bytes means one code point; no output, or more than one code point, aborts.
    if (out_bytes.size() - out_left != 4) fail("gives no single code point");
    // Assembles little-endian, so the bytes 41 00 00 00 give 0x41.
    const std::uint32_t code_point = out_bytes[0] | out_bytes[1] << 8 | out_bytes[2] << 16 |
                                     static_cast<std::uint32_t>(out_bytes[3]) << 24;
    // The tables hold 16-bit values, and a real U+FFFD could not be told apart from kInvalid.
    if (code_point >= 0x10000 || code_point == kInvalid) fail("gives a code point out of range");
    return {Outcome::character, static_cast<std::uint16_t>(code_point)};
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error(charset_ + ": a conversion " + what);
  }

 private:
  // The failure values of iconv_open and iconv, (iconv_t)-1 and (size_t)-1.
  static inline const iconv_t kFailed = reinterpret_cast<iconv_t>(-1);
  static constexpr std::size_t kError = static_cast<std::size_t>(-1);
  std::string charset_;
  iconv_t cd_;
};

using Row = std::array<std::uint16_t, 256>;

// singles holds each byte converted alone; in a double-byte page, leads lists the lead bytes in
// ascending order with one row each, and trails marks every trail byte that forms a character with
// at least one lead.
struct Page {
  std::string charset;
  Row singles{};
  std::vector<std::uint8_t> leads;
  std::vector<Row> rows;  // one per lead byte, over every trail byte
  std::array<bool, 256> trails{};

  // Identifier prefix of the generated arrays: "CP1252" gives "kCP1252" and "ISO-8859-1" gives
  // "kISO_8859_1".
  std::string name() const {
    std::string name = "k";
    for (const char c : charset) name.push_back(c == '-' ? '_' : c);
    return name;
  }
  // When each low byte maps to itself, no Low array is written and the table gets nullptr instead.
  bool ascii_low() const {
    for (std::size_t b = 0; b < kHalf; ++b) {
      if (singles[b] != b) return false;
    }
    return true;
  }
  // Lowest valid trail byte, or 256 when none is marked.
  std::size_t first_trail() const {
    std::size_t t = 0;
    while (t < 256 && !trails[t]) ++t;
    return t;
  }
  // Width from the first to the last valid trail, counting invalid bytes between them; valid
  // trails 0x40 and 0xFE give 0xFF - 0x40 = 0xBF.
  std::size_t trail_count() const {
    std::size_t last = 256;
    while (last > 0 && !trails[last - 1]) --last;
    return last - first_trail();
  }
};

// Converts the lead with every trail byte; pairs that form no character keep U+FFFD, and a pair
// that is still incomplete would need a third byte, which the tables cannot hold.
Row read_row(Converter& converter, std::uint8_t lead, std::array<bool, 256>& trails) {
  Row row{};
  for (std::size_t t = 0; t < 256; ++t) {
    const Conversion pair = converter.convert({static_cast<char>(lead), static_cast<char>(t)}, 2);
    if (pair.outcome == Outcome::incomplete) converter.fail("needs more than two bytes");
    row[t] = pair.code_point;
    // trails is shared by all rows, so a trail byte counts once it forms a character with any
    // lead.
    if (pair.outcome == Outcome::character) trails[t] = true;
  }
  return row;
}

Page read_page(const std::string& charset) {
  Converter converter(charset);
  Page page;
  page.charset = charset;
  for (std::size_t b = 0; b < 256; ++b) {
    // The second byte is not read because the count is 1.
    const Conversion single = converter.convert({static_cast<char>(b), 0}, 1);
    page.singles[b] = single.code_point;
    // A byte that converts alone, or is invalid alone, stays a single byte; only an incomplete
    // byte becomes a lead with its own row.
    if (single.outcome != Outcome::incomplete) continue;
    // Lead bytes must be in the high half because the lead table is indexed from kHalf.
    if (b < kHalf) converter.fail("takes an ASCII byte for a lead byte");
    page.leads.push_back(static_cast<std::uint8_t>(b));
    page.rows.push_back(read_row(converter, static_cast<std::uint8_t>(b), page.trails));
  }
  // The single bytes of a double-byte page are ASCII, as in the Windows
  // pages: iconv's JOHAB reads 0x5C as a won sign, which would turn the
  // backslash of every text code (\P, \U+) into another character.
  if (!page.leads.empty()) {
    for (std::size_t b = 0; b < kHalf; ++b) page.singles[b] = static_cast<std::uint16_t>(b);
  }
  return page;
}

class Writer {
 public:
  // Writes to path plus ".tmp" and renames only in finish, so a run that stops early leaves the
  // output path as it was, while the .tmp file stays behind.
  explicit Writer(const std::string& path)
      : path_(path + ".tmp"), out_(std::fopen(path_.c_str(), "w")) {
    if (out_ == nullptr) throw std::runtime_error("cannot write " + path_);
  }
  ~Writer() {
    if (out_ != nullptr) std::fclose(out_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void text(const std::string& line) { std::fputs(line.c_str(), out_); }

  // Values needs size() and indexing; entries are written in hex, sixteen to a line.
  template <typename Values>
  void array(const char* type, const std::string& name, const Values& values) {
    // For example "constexpr std::uint16_t kCP1252High[128] = {".
    std::fprintf(out_, "constexpr %s %s[%zu] = {", type, name.c_str(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      std::fprintf(out_, "%s0x%llX,", i % 16 == 0 ? "\n    " : "",
                   static_cast<unsigned long long>(values[i]));
    }
    std::fputs("\n};\n", out_);
  }

  // Moves the file into place once it is whole.
  void finish(const std::string& path) {
    // ferror catches earlier write failures, whose return values text and array do not check, and
    // fclose can fail while flushing buffered output.
    const bool written = std::ferror(out_) == 0;
    const bool closed = std::fclose(out_) == 0;
    out_ = nullptr;
    if (!written || !closed || std::rename(path_.c_str(), path.c_str()) != 0)
      throw std::runtime_error("cannot write " + path);
  }

 private:
  std::string path_;
  std::FILE* out_;
};

// 128 entries starting at from: 0 for the Low array, kHalf for the High array.
std::vector<std::uint16_t> half(const Row& row, std::size_t from) {
  return std::vector<std::uint16_t>(row.begin() + from, row.begin() + from + kHalf);
}

void write_double_byte(Writer& writer, const Page& page) {
  // One entry per high byte value: 0 when it is no lead, otherwise the 1-based row, so the first
  // lead, say 0x81, stores 1 at index 1; 128 leads at most keep row + 1 within a byte.
  std::vector<std::uint8_t> lead_rows(kHalf, 0);
  for (std::size_t row = 0; row < page.leads.size(); ++row)
    lead_rows[page.leads[row] - kHalf] = static_cast<std::uint8_t>(row + 1);
  std::vector<std::uint16_t> pairs;
  const std::size_t first = page.first_trail();
  // Rows are cut to the trail range and laid out one after another, so 1-based lead row r and
  // trail t sit at (r - 1) * trail_count + t - first_trail.
  for (const Row& row : page.rows)
    pairs.insert(pairs.end(), row.begin() + first, row.begin() + first + page.trail_count());
  // A 256-bit set held in four 64-bit words: trail t is bit t % 64 of word t / 64, so 0x80 is bit
  // 0 of word 2.
  std::vector<std::uint64_t> trails(4, 0);
  for (std::size_t t = 0; t < 256; ++t) {
    if (page.trails[t]) trails[t / 64] |= std::uint64_t{1} << (t % 64);
  }
  writer.array("std::uint8_t", page.name() + "LeadRows", lead_rows);
  writer.array("std::uint16_t", page.name() + "Pairs", pairs);
  writer.array("std::uint64_t", page.name() + "Trails", trails);
}

void write_page(Writer& writer, const Page& page) {
  const std::string name = page.name();
  const bool double_byte = !page.leads.empty();
  writer.text("\n// " + page.charset + "\n");
  writer.array("std::uint16_t", name + "High", half(page.singles, kHalf));
  if (!page.ascii_low()) writer.array("std::uint16_t", name + "Low", half(page.singles, 0));
  if (double_byte) write_double_byte(writer, page);
  const std::string low = page.ascii_low() ? "nullptr" : name + "Low";
  // CodePageTable is initialised in this order: High, Low, LeadRows, Pairs, Trails, first trail,
  // trail count; single-byte pages get nulls and zeros for the last five.
  const std::string tables = double_byte ? name + "LeadRows, " + name + "Pairs, " + name +
                                               "Trails, " + std::to_string(page.first_trail()) +
                                               ", " + std::to_string(page.trail_count())
                                         : "nullptr, nullptr, nullptr, 0, 0";
  writer.text("constexpr CodePageTable " + name + " = {" + name + "High, " + low + ", " + tables +
              "};\n");
}

void write_lookup(Writer& writer, const std::vector<Page>& pages) {
  // Indexed by code-page number, with nullptr for numbers that have no page.
  std::vector<std::string> by_number(kNumberCount, "nullptr");
  for (const NumberedPage& numbered : kNumberedPages) {
    for (const Page& page : pages) {
      if (page.charset == numbered.charset) by_number[numbered.number] = "&" + page.name();
    }
  }
  writer.text(
      "\n}  // namespace\n\n"
      "const CodePageTable* code_page_table(std::uint16_t code_page) {\n"
      "  static constexpr const CodePageTable* kByNumber[] = {\n");
  for (std::size_t number = 0; number < by_number.size(); ++number)
    writer.text("      " + by_number[number] + ",  // " + std::to_string(number) + "\n");
  writer.text(
      "  };\n"
      "  return code_page < std::size(kByNumber) ? kByNumber[code_page] : nullptr;\n"
      "}\n\n"
      "}  // namespace dwg\n");
}

// Reads every page before the output is opened, so a missing or unusable charset fails the run
// before any file is created; pages keep the order in which their charsets first appear.
void generate(const std::string& path) {
  std::vector<Page> pages;
  for (const NumberedPage& numbered : kNumberedPages) {
    bool seen = false;
    for (const Page& page : pages) seen = seen || page.charset == numbered.charset;
    if (!seen) pages.push_back(read_page(numbered.charset));
  }
  Writer writer(path);
  writer.text(
      "// Generated from the build machine's iconv by tools/code_page_generator.cpp.\n"
      "#include <cstdint>\n#include <iterator>\n\n"
      "#include \"dwg/bits/code_page_tables.h\"\n\n"
      "namespace dwg {\n\nnamespace {\n");
  for (const Page& page : pages) write_page(writer, page);
  write_lookup(writer, pages);
  writer.finish(path);
}

}  // namespace

// Returns 2 for wrong usage, 1 when reading a page or writing the output fails, and 0 once the
// file is in place.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: code_page_generator OUTPUT.cpp\n", stderr);
    return 2;
  }
  try {
    generate(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "code_page_generator: %s\n", error.what());
    return 1;
  }
  return 0;
}
