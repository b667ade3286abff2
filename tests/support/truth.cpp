/*
 * Loads a sample drawing's expected table contents from its JSON truth file and turns each list
 * into plain test records. Truth::load parses the file once into json_. layers(), linetypes(),
 * styles(), dimstyles() and layouts() each rebuild their vector from json_ on every call, and
 * value_or supplies defaults for absent fields. drawings_with_truth() finds the sample drawings
 * that have a truth file beside them.
 */
#include "tests/support/truth.h"

#include <algorithm>
#include <fstream>

#include "tests/support/samples.h"

namespace testsupport {

namespace {

template <typename T>
T value_or(const nlohmann::json& object, const char* key, T fallback) {
  // A missing key or a JSON null gives the fallback, while a value of another type makes get<T>
  // throw.
  const auto found = object.find(key);
  return found == object.end() || found->is_null() ? fallback : found->get<T>();
}

// "#RRGGBB" as 0xRRGGBB.
std::optional<std::uint32_t> parse_true_color(const nlohmann::json& layer) {
  const std::string text = value_or<std::string>(layer, "true_color", "");
  // Only seven characters led by '#' count, so "#FF8000" gives 0xFF8000; any other text means
  // there is no true colour.
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  return static_cast<std::uint32_t>(std::stoul(text.substr(1), nullptr, 16));
}

template <typename T, typename Read>
std::vector<T> read_list(const nlohmann::json& json, const char* key, Read read) {
  std::vector<T> records;
  // at() throws when the list key is absent, unlike the per-field defaults.
  for (const auto& item : json.at(key)) records.push_back(read(item));
  return records;
}

}  // namespace

std::optional<Truth> Truth::load(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  // Parsing without exceptions marks bad JSON as discarded, so a malformed file, or one whose top
  // level is not an object, gives nullopt just as an unreadable file does.
  nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  return Truth(std::move(json));
}

std::vector<TruthLayer> Truth::layers() const {
  return read_list<TruthLayer>(json_, "layers", [](const nlohmann::json& j) {
    TruthLayer layer;
    layer.handle = value_or<std::uint64_t>(j, "handle", 0);
    layer.name = value_or<std::string>(j, "name", "");
    // The type of the fallback picks T: int here, double for 0.0, and bool for false.
    layer.color = value_or(j, "color", 0);
    layer.true_color = parse_true_color(j);
    layer.off = value_or(j, "off", false);
    layer.frozen = value_or(j, "frozen", false);
    layer.locked = value_or(j, "locked", false);
    // plot defaults to true, and a style's width to 1.0, while the other fields default to zero,
    // false or empty.
    layer.plot = value_or(j, "plot", true);
    layer.linetype = value_or<std::string>(j, "linetype", "");
    layer.lineweight = value_or(j, "lineweight", 0);
    return layer;
  });
}

std::vector<TruthLinetype> Truth::linetypes() const {
  return read_list<TruthLinetype>(json_, "linetypes", [](const nlohmann::json& j) {
    TruthLinetype linetype;
    linetype.handle = value_or<std::uint64_t>(j, "handle", 0);
    linetype.name = value_or<std::string>(j, "name", "");
    linetype.description = value_or<std::string>(j, "description", "");
    linetype.pattern_length = value_or(j, "pattern_length", 0.0);
    linetype.dashes = value_or(j, "dashes", std::vector<double>{});
    return linetype;
  });
}

std::vector<TruthStyle> Truth::styles() const {
  return read_list<TruthStyle>(json_, "styles", [](const nlohmann::json& j) {
    TruthStyle style;
    style.handle = value_or<std::uint64_t>(j, "handle", 0);
    style.name = value_or<std::string>(j, "name", "");
    style.font = value_or<std::string>(j, "font", "");
    style.bigfont = value_or<std::string>(j, "bigfont", "");
    style.height = value_or(j, "height", 0.0);
    style.width = value_or(j, "width", 1.0);
    style.flags = value_or(j, "flags", 0);
    return style;
  });
}

std::vector<TruthDimStyle> Truth::dimstyles() const {
  return read_list<TruthDimStyle>(json_, "dimstyles", [](const nlohmann::json& j) {
    // Aggregate order: handle, then name.
    return TruthDimStyle{value_or<std::uint64_t>(j, "handle", 0),
                         value_or<std::string>(j, "name", "")};
  });
}

std::vector<TruthLayout> Truth::layouts() const {
  return read_list<TruthLayout>(json_, "layouts", [](const nlohmann::json& j) {
    TruthLayout layout;
    layout.handle = value_or<std::uint64_t>(j, "handle", 0);
    layout.name = value_or<std::string>(j, "name", "");
    layout.block_record = value_or<std::uint64_t>(j, "block_record", 0);
    layout.block = value_or<std::string>(j, "block", "");
    layout.is_model = value_or(j, "is_model", false);
    return layout;
  });
}

std::filesystem::path truth_path(const std::filesystem::path& drawing) {
  std::filesystem::path path = drawing;
  // drawing.dwg becomes drawing.truth.json in the same folder.
  path.replace_extension(".truth.json");
  return path;
}

std::vector<std::filesystem::path> drawings_with_truth() {
  std::vector<std::filesystem::path> drawings;
  const std::filesystem::path root = samples_dir();
  if (root.empty()) return drawings;
  std::error_code ec;
  // Searches every folder below the root; a drawing without a truth file is left out, and the list
  // is sorted so tests run in a stable order.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
    const std::filesystem::path& path = entry.path();
    if (path.extension() == ".dwg" && std::filesystem::exists(truth_path(path))) {
      drawings.push_back(path);
    }
  }
  std::sort(drawings.begin(), drawings.end());
  return drawings;
}

}  // namespace testsupport
