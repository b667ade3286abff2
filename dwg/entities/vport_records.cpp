#include "dwg/entities/vport_records.h"

#include <cmath>
#include <string>

#include "dwg/entities/geometry_helpers.h"
#include "dwg/entities/table_record_fields.h"

namespace dwg {

namespace {

constexpr double kMaxViewSize = 1000000000.0;

struct VportView {
  std::string name;
  double height = 0.0;
  double width = 0.0;
  Vec2d center;
  Vec3d target;
  double twist = 0.0;
  Vec2d lower_left;
  Vec2d upper_right;
};

Vec2d read_2rd(BitReader& reader) {
  const double x = reader.read_rd();
  return Vec2d{x, reader.read_rd()};
}

void read_view(BitReader& reader, const VersionFeatures& version, VportView& view) {
  view.height = reader.read_bd();
  view.width = reader.read_bd();
  view.center = read_2rd(reader);
  view.target = reader.read_3bd();
  reader.read_3bd();  // view direction
  view.twist = reader.read_bd();
  skip_bd(reader, 3);                        // lens length, front and back clip
  reader.read_bits(4);                       // view mode
  if (version.from_r2000) reader.read_rc();  // render mode
  if (version.from_r2007) {
    reader.read_b();                   // default lights
    reader.read_rc();                  // default lighting type
    skip_bd(reader, 2);                // brightness, contrast
    reader.read_cmc(version.version);  // ambient colour
  }
  view.lower_left = read_2rd(reader);
  view.upper_right = read_2rd(reader);
}

// Grid, snap and UCS settings, read past.
void read_settings(BitReader& reader, const VersionFeatures& version) {
  reader.read_b();      // UCSFOLLOW
  reader.read_bs();     // circle zoom
  reader.read_b();      // fast zoom
  reader.read_bits(2);  // UCSICON
  reader.read_b();      // grid on
  read_2rd(reader);     // grid spacing
  reader.read_b();      // snap on
  reader.read_b();      // snap style
  reader.read_bs();     // snap isopair
  reader.read_bd();     // snap rotation
  read_2rd(reader);     // snap base
  read_2rd(reader);     // snap spacing
  if (!version.from_r2000) return;
  reader.read_b();     // unknown
  reader.read_b();     // UCS per viewport
  skip_bd(reader, 9);  // UCS origin, x axis, y axis
  reader.read_bd();    // UCS elevation
  reader.read_bs();    // UCS orthographic type
  if (version.from_r2007) {
    reader.read_bs();  // grid flags
    reader.read_bs();  // grid major
  }
}

bool plausible_size(double size) {
  return std::isfinite(size) && size > 0.0 && size <= kMaxViewSize;
}

cad::Viewport make_viewport(const VportView& view) {
  cad::Viewport viewport;
  viewport.name = view.name.empty() ? "*Active" : view.name;
  viewport.center = plain_point(view.center.x, view.center.y);
  viewport.width = static_cast<float>(view.width);
  viewport.height = static_cast<float>(view.height);
  viewport.frame_center = plain_point((view.lower_left.x + view.upper_right.x) / 2.0,
                                      (view.lower_left.y + view.upper_right.y) / 2.0);
  viewport.frame_width = static_cast<float>(view.upper_right.x - view.lower_left.x);
  viewport.frame_height = static_cast<float>(view.upper_right.y - view.lower_left.y);
  viewport.view_center = viewport.center;
  viewport.view_target = plain_point(view.target.x, view.target.y, view.target.z);
  viewport.view_height = viewport.height;
  viewport.view_ratio = static_cast<float>(view.width / view.height);
  viewport.twist_angle = static_cast<float>(view.twist);
  return viewport;
}

}  // namespace

std::int32_t parse_active_vport(BitReader& reader, cad::EntitySink& sink,
                                const VersionFeatures& version) {
  VportView view;
  view.name = read_table_entry_name(reader, version);
  read_view(reader, version, view);
  read_settings(reader, version);
  if (reader.has_error() || !plausible_size(view.height) || !plausible_size(view.width) ||
      !std::isfinite(view.center.x) || !std::isfinite(view.center.y)) {
    return -1;
  }
  return sink.add_viewport(make_viewport(view));
}

}  // namespace dwg
