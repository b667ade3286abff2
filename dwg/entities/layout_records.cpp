// LAYOUT objects: plot settings, then the layout data.
#include <cmath>
#include <string>

#include "dwg/bits/debug_log.h"
#include "dwg/entities/geometry_helpers.h"
#include "dwg/entities/table_records.h"

namespace dwg {

namespace {

// A paper width or height must lie strictly between 1 and 1e7 to be used.
constexpr double kMaxPaperSize = 10000000.0;

// Only the plot-settings fields that `make_layout` or `log_layout` use are kept. Every other field
// is read and thrown away so the reader still advances.
struct PlotSettings {
  double margins[4] = {};  // left, bottom, right, top
  double paper_width = 0.0;
  double paper_height = 0.0;
  Vec2d origin;
  std::uint16_t paper_units = 0;
  std::uint16_t rotation = 0;
  Vec2d window_min;
  Vec2d window_max;
  double real_world_units = 0.0;
  double drawing_units = 0.0;
  double scale_factor = 0.0;
};

struct LayoutData {
  std::string name;
  std::uint16_t flags = 0;
  Vec2d limits_min;
  Vec2d limits_max;
  Vec3d insertion_base;
  Vec3d extents_min;
  Vec3d extents_max;
};

// The order of reads must match the stream exactly. Before R2004 a plot view name follows the
// window. From R2004 on, three BS values close the block instead.
PlotSettings read_plot_settings(BitReader& reader, const VersionFeatures& version) {
  PlotSettings plot;
  reader.read_text();  // page setup name
  reader.read_text();  // printer or configuration file
  reader.read_bs();    // plot layout flags
  for (double& margin : plot.margins) margin = reader.read_bd();
  plot.paper_width = reader.read_bd();
  plot.paper_height = reader.read_bd();
  reader.read_text();  // paper size
  plot.origin = reader.read_2bd();
  plot.paper_units = reader.read_bs();
  plot.rotation = reader.read_bs();
  reader.read_bs();  // plot type
  plot.window_min = reader.read_2bd();
  plot.window_max = reader.read_2bd();
  if (!version.from_r2004) reader.read_text();  // plot view name
  plot.real_world_units = reader.read_bd();
  plot.drawing_units = reader.read_bd();
  reader.read_text();  // plot style sheet
  reader.read_bs();    // scale type
  plot.scale_factor = reader.read_bd();
  reader.read_2bd();  // paper image origin
  if (version.from_r2004) {
    for (int i = 0; i < 3; ++i) reader.read_bs();  // shade plot mode, resolution, dpi
  }
  return plot;
}

// The limits are four raw doubles (RD), unlike the bit-coded points around them. The UCS fields
// are read only to skip them.
LayoutData read_layout_data(BitReader& reader, const VersionFeatures& version) {
  LayoutData data;
  data.name = reader.read_text();
  reader.read_bl();  // tab order
  data.flags = reader.read_bs();
  reader.read_3bd();  // UCS origin
  data.limits_min = Vec2d{reader.read_rd(), reader.read_rd()};
  data.limits_max = Vec2d{reader.read_rd(), reader.read_rd()};
  data.insertion_base = reader.read_3bd();
  reader.read_3bd();  // UCS x axis
  reader.read_3bd();  // UCS y axis
  reader.read_bd();   // elevation
  reader.read_bs();   // orthographic type
  data.extents_min = reader.read_3bd();
  data.extents_max = reader.read_3bd();
  if (version.from_r2004) reader.read_bl();  // viewport count
  return data;
}

// Each point just widens the box, so the two corners may be given in either order.
cad::BoundingBox box(const cad::Point3f& a, const cad::Point3f& b) {
  cad::BoundingBox bounds;
  bounds.expand(a);
  bounds.expand(b);
  return bounds;
}

// The box of two corners when both are finite and the second lies above
// and right of the first; empty otherwise.
cad::BoundingBox ordered_box(const Vec2d& min, const Vec2d& max) {
  // The comparison is strict, so a box with zero width or height is dropped. For example, min (0,
  // 0) and max (0, 5) give an empty box.
  if (!is_finite(min) || !is_finite(max) || max.x <= min.x || max.y <= min.y) return {};
  return box(plain_point(min.x, min.y), plain_point(max.x, max.y));
}

// Only x and y are tested for order. z is taken as given, even when min.z is above max.z.
cad::BoundingBox ordered_box(const Vec3d& min, const Vec3d& max) {
  if (!is_finite(min) || !is_finite(max) || max.x <= min.x || max.y <= min.y) return {};
  return box(plain_point(min.x, min.y, min.z), plain_point(max.x, max.y, max.z));
}

bool plausible_paper(double size) {
  return std::isfinite(size) && size > 1.0 && size < kMaxPaperSize;
}

// The paper box runs from (0, 0) to (width, height). The printable box is that box inset by the
// margins. Left and bottom are clamped at zero, and right and top are never allowed below left and
// bottom. For example, 297 × 210 with margins of 5 gives (5, 5)–(292, 205). A right margin of 300
// gives x1 = max(-3, 5) = 5 = x0, so the printable box is left unset.
void set_paper(const PlotSettings& plot, cad::Layout& layout) {
  const double pw = plot.paper_width;
  const double ph = plot.paper_height;
  if (!plausible_paper(pw) || !plausible_paper(ph)) return;
  layout.paper_bounds = box(plain_point(0.0, 0.0), plain_point(pw, ph));
  const double left = plot.margins[0];
  const double bottom = plot.margins[1];
  const auto x0 = static_cast<float>(std::fmax(left, 0.0));
  const auto x1 = static_cast<float>(std::fmax(pw - plot.margins[2], left));
  const auto y0 = static_cast<float>(std::fmax(bottom, 0.0));
  const auto y1 = static_cast<float>(std::fmax(ph - plot.margins[3], bottom));
  if (x1 > x0 && y1 > y0) layout.printable_bounds = box({x0, y0, 0.0f}, {x1, y1, 0.0f});
}

// A positive, finite stored factor wins. Otherwise the ratio of drawing units to real-world units
// is used; for example, 50 drawing units to 1 real-world unit gives 50. Failing both, the scale is
// 1.
float plot_scale(const PlotSettings& plot) {
  if (std::isfinite(plot.scale_factor) && plot.scale_factor > 0.0) {
    return static_cast<float>(plot.scale_factor);
  }
  if (std::isfinite(plot.real_world_units) && std::isfinite(plot.drawing_units) &&
      plot.real_world_units > 0.0 && plot.drawing_units > 0.0) {
    return static_cast<float>(plot.drawing_units / plot.real_world_units);
  }
  return 1.0f;
}

// The name is compared with "MODEL" ignoring ASCII case, so "Model" matches. "Model " does not,
// because its length differs.
bool is_model_name(const std::string& name) {
  static constexpr char kModel[] = "MODEL";
  if (name.size() != sizeof(kModel) - 1) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != kModel[i]) return false;
  }
  return true;
}

// An empty name becomes "Layout" before the model test. Bit 0 of the layout flags sets psltscale
// and bit 1 sets limcheck. The insertion base is kept only when all three coordinates are finite.
cad::Layout make_layout(const PlotSettings& plot, const LayoutData& data) {
  cad::Layout layout;
  layout.name = data.name.empty() ? "Layout" : data.name;
  layout.is_model_layout = is_model_name(layout.name);
  layout.plot_origin = plain_point(plot.origin.x, plot.origin.y);
  layout.plot_rotation = plot.rotation;
  layout.paper_units = plot.paper_units;
  layout.plot_scale = plot_scale(plot);
  layout.psltscale = (data.flags & 0x1) != 0;
  layout.limcheck = (data.flags & 0x2) != 0;
  const Vec3d& base = data.insertion_base;
  if (is_finite(base)) layout.insertion_base = plain_point(base);
  set_paper(plot, layout);
  layout.window_bounds = ordered_box(plot.window_min, plot.window_max);
  layout.limits_bounds = ordered_box(data.limits_min, data.limits_max);
  layout.extents_bounds = ordered_box(data.extents_min, data.extents_max);
  return layout;
}

// The raw values that were read are logged, not the boxes built from them, so rejected corners
// still show up.
void log_layout(const cad::Layout& layout, const PlotSettings& plot, const LayoutData& data) {
  debug_log(
      "[DWG] layout parsed name='%s' model=%u paper=(%.3f,%.3f) margins=(%.3f,%.3f,%.3f,%.3f) "
      "window=(%.3f,%.3f)-(%.3f,%.3f) limits=(%.3f,%.3f)-(%.3f,%.3f) ext=(%.3f,%.3f)-(%.3f,%.3f) "
      "insbase=(%.3f,%.3f,%.3f)\n",
      layout.name.c_str(), layout.is_model_layout ? 1u : 0u, plot.paper_width, plot.paper_height,
      plot.margins[0], plot.margins[1], plot.margins[2], plot.margins[3], plot.window_min.x,
      plot.window_min.y, plot.window_max.x, plot.window_max.y, data.limits_min.x, data.limits_min.y,
      data.limits_max.x, data.limits_max.y, data.extents_min.x, data.extents_min.y,
      data.extents_max.x, data.extents_max.y, data.insertion_base.x, data.insertion_base.y,
      data.insertion_base.z);
}

}  // namespace

std::int32_t parse_layout(const BitReader& main, cad::EntitySink& sink,
                          const VersionFeatures& version) {
  // The reader is copied, so parsing never moves the caller's reader.
  BitReader reader = main;
  const PlotSettings plot = read_plot_settings(reader, version);
  const LayoutData data = read_layout_data(reader, version);
  // On a truncated read, nothing is added and -1 is returned. Otherwise the return value is
  // whatever `add_layout` gives.
  if (reader.has_error()) return -1;
  cad::Layout layout = make_layout(plot, data);
  log_layout(layout, plot, data);
  return sink.add_layout(std::move(layout));
}

}  // namespace dwg
