#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cad/bounding_box.h"
#include "cad/point3f.h"

namespace cad {

struct Layer {
  std::string name;
  std::int32_t color = -1;  // bytes R, G, B, A as aci_to_rgba; -1 none
  std::int32_t linetype_index = 0;
  float lineweight = 0.0f;  // millimetres, 0 default
  std::int32_t style_index = -1;
  bool frozen = false;
  bool off = false;
  bool locked = false;
  bool frozen_in_new_viewports = false;
  bool plotted = true;
};

struct Linetype {
  std::string name;
  std::string description;
  std::vector<float> dashes;
};

// Text styles and dimension styles; the dim_* values are filled for
// dimension styles only.
struct TextStyle {
  std::string name;
  std::string font_file;
  std::string big_font_file;
  float fixed_height = 0.0f;
  float width_factor = 1.0f;
  float oblique_angle = 0.0f;
  bool load_fonts = false;
  bool is_dimension_style = false;
  std::int32_t font_index = -1;
  std::int32_t big_font_index = -1;
  std::int32_t style_flags = 0;
  float dim_scale = 1.0f;
  float dim_arrow_size = 1.0f;
  float dim_extension_offset = 0.625f;
  float dim_extension_extend = 1.25f;
  float dim_text_height = 2.5f;
  float dim_linear_factor = 1.0f;
  std::int32_t dim_setting_a = 2;
  std::int32_t dim_setting_b = 2;
  bool dim_toggle_a = true;
  std::int32_t dim_setting_c = 0;
  bool dim_toggle_b = false;
  bool dim_toggle_c = false;
  // Dimension line, extension lines, text; bytes R, G, B, A, -1 none.
  std::array<std::int32_t, 3> dimension_colors{-1, -1, -1};
};

struct Block {
  std::string name;
  Point3f base_point;
  std::vector<std::int32_t> entity_indices;  // decoded between BLOCK and ENDBLK
  std::vector<std::int32_t> member_indices;  // added by post-processing
  bool is_model_space = false;
  bool is_paper_space = false;
  bool is_anonymous = false;
  bool is_xref = false;
  std::uint64_t block_handle = 0;
  std::uint64_t block_header_handle = 0;
};

// Block name tests: the name upper-cased byte by byte is exactly
// "*MODEL_SPACE" or "*PAPER_SPACE".
bool is_model_space_name(std::string_view name);
bool is_paper_space_name(std::string_view name);

struct Viewport {
  std::string name;
  Point3f center;
  float width = 0.0f;
  float height = 0.0f;
  std::int32_t layout_index = -1;
  Point3f frame_center;
  float frame_width = 0.0f;
  float frame_height = 0.0f;
  Point3f view_center;
  Point3f view_target;
  float view_height = 0.0f;
  float view_ratio = 0.0f;
  float twist_angle = 0.0f;
  BoundingBox bounds;
  std::vector<std::int32_t> frozen_layer_indices;
  bool is_entity = false;
};

struct Layout {
  std::string name;
  BoundingBox paper_bounds;
  BoundingBox window_bounds;
  BoundingBox printable_bounds;
  BoundingBox limits_bounds;
  BoundingBox extents_bounds;
  Point3f insertion_base;
  Point3f plot_origin;
  float plot_scale = 1.0f;
  std::int32_t plot_rotation = 0;
  std::int32_t paper_units = 0;
  std::uint64_t handle = 0;
  std::uint64_t block_record_handle = 0;  // its BLOCK_HEADER
  bool psltscale = false;
  bool limcheck = false;
  bool is_model_layout = false;
};

struct DrawingInfo {
  BoundingBox extents;
  std::string version_name;
  std::uint64_t header_size = 0;
  bool plot_style_is_named = false;  // false ".ctb", true ".stb"
  std::string plot_style_table;
  std::string code_page_name;
  // The file's version index (DwgVersion), 0 when unknown.
  std::uint8_t version_index = 0;
  // Graphic objects that became no entity, not even a placeholder (refused
  // by the model's budget, a vertex or face a polyline dropped), and objects
  // of the map that could not be read: all skipped.
  std::uint64_t unread_objects = 0;
  // The object map ended early or listed more than its data can hold.
  bool object_map_damaged = false;
};

}  // namespace cad
