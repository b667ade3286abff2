#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testsupport {

// One layer of a truth file. `color` is the DXF colour index, negative for a
// layer that is off; `true_color` the 0xRRGGBB value where one is set.
struct TruthLayer {
  std::uint64_t handle = 0;
  std::string name;
  int color = 0;
  std::optional<std::uint32_t> true_color;
  bool off = false;
  bool frozen = false;
  bool locked = false;
  bool plot = true;
  std::string linetype;
  int lineweight = 0;  // hundredths of a millimetre; negative: by layer, by block, default
};

struct TruthLinetype {
  std::uint64_t handle = 0;
  std::string name;
  std::string description;
  double pattern_length = 0.0;
  std::vector<double> dashes;
};

// A text style; `name` is empty for a shape file.
struct TruthStyle {
  std::uint64_t handle = 0;
  std::string name;
  std::string font;
  std::string bigfont;
  double height = 0.0;
  double width = 1.0;
  int flags = 0;
};

struct TruthDimStyle {
  std::uint64_t handle = 0;
  std::string name;
};

struct TruthLayout {
  std::uint64_t handle = 0;
  std::string name;
  std::uint64_t block_record = 0;
  std::string block;
  bool is_model = false;
};

// A drawing's ground truth: what the authoring program's DXF export holds,
// handles as in the DWG.
class Truth {
 public:
  explicit Truth(nlohmann::json json) : json_(std::move(json)) {}

  // The truth file at `path`; nothing when it is missing or not JSON.
  static std::optional<Truth> load(const std::filesystem::path& path);

  const nlohmann::json& json() const { return json_; }
  const nlohmann::json& header() const { return json_.at("header"); }
  const nlohmann::json& blocks() const { return json_.at("blocks"); }
  const nlohmann::json& entities() const { return json_.at("entities"); }

  std::vector<TruthLayer> layers() const;
  std::vector<TruthLinetype> linetypes() const;
  std::vector<TruthStyle> styles() const;
  std::vector<TruthDimStyle> dimstyles() const;
  std::vector<TruthLayout> layouts() const;

 private:
  nlohmann::json json_;
};

// NAME.truth.json beside NAME.dwg.
std::filesystem::path truth_path(const std::filesystem::path& drawing);

// Every sample drawing that has a truth file, sorted by path.
std::vector<std::filesystem::path> drawings_with_truth();

}  // namespace testsupport
