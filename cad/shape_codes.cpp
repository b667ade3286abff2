/*
 * Turns a shape program, a byte string of drawing codes, into line segments stored as consecutive
 * point pairs. run_shape_codes builds a fresh ShapeProgram per call. Its run loop reads one code
 * at a time, and step hands it to helpers that read the operands, move the current point and
 * append segments through segment, arc or the bulge tessellation. Each append is checked against
 * max_points. Codes, list groups and arc steps each draw from a step counter held by reference, so
 * one budget can span many programs.
 */
#include "cad/shape_codes.h"

#include <algorithm>
#include <cmath>

#include "cad/shx_font.h"

namespace cad {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Each bulge arc becomes 8 point pairs, 16 points, so bulge_step asks for that much room first.
constexpr std::int32_t kBulgeSegments = 8;
constexpr float kMinSegmentLength = 0.001f;
// Arcs take radius / 4 steps held to 4..64: radius 10 gives 2, raised to 4; radius 400 gives 100,
// cut to 64.
constexpr std::int32_t kMinArcSteps = 4;
constexpr std::int32_t kMaxArcSteps = 64;
// Scale factors are held to this magnitude, which keeps every point finite.
constexpr float kMaxShapeScale = 1e6f;

std::int8_t signed_byte(std::uint8_t byte) {
  return static_cast<std::int8_t>(byte);
}

std::uint16_t little_u16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::int16_t big_i16(const std::uint8_t* bytes) {
  return static_cast<std::int16_t>((bytes[0] << 8) | bytes[1]);
}

// The interpreter state of one shape program.
class ShapeProgram {
 public:
  ShapeProgram(const std::uint8_t* bytes, std::size_t length, std::vector<Point3f>& points,
               std::vector<std::uint8_t>& markers, const ShxFont* font, std::size_t max_points,
               std::size_t& steps_left)
      : bytes_(bytes),
        length_(length),
        points_(points),
        markers_(markers),
        font_(font),
        max_points_(max_points),
        steps_left_(steps_left) {}

  // False when the steps ran out first. Once the points are full nothing
  // more can be drawn.
  bool run() {
    // The program ends at code 0, at the end of the bytes, once the points are full or when the
    // steps run out. take_step comes last, so a step is spent only on a code that will run.
    while (!cut_ && pos_ < length_ && room(1) && take_step()) {
      const std::uint8_t code = bytes_[pos_++];
      if (code == 0) break;
      step(code);
    }
    return !cut_;
  }

 private:
  // pos_ never passes length_, because every advance is checked here first, so the subtraction
  // cannot wrap.
  bool fits(std::size_t count) const { return length_ - pos_ >= count; }
  // The first test keeps the subtraction from wrapping when the vector already holds more than
  // max_points.
  bool room(std::size_t count) const {
    return points_.size() <= max_points_ && max_points_ - points_.size() >= count;
  }
  std::int8_t operand(std::size_t k) const { return signed_byte(bytes_[pos_ + k]); }
  bool take_step() {
    cut_ = steps_left_ == 0;
    if (!cut_) --steps_left_;
    return !cut_;
  }

  void step(std::uint8_t code) {
    switch (code) {
      case 1:
      case 2:
      case 8:
        // With fewer than two operand bytes left, the code does nothing and the remaining bytes
        // are read as codes.
        if (!fits(2)) return;
        if (code != 8) pen_down_ = code == 1;
        displace();
        return;
      case 3:
      case 4:
        if (fits(2)) rescale(code);
        return;
      case 5:
        // Pushes beyond kMaxShapeStackDepth are dropped, and a pop on an empty stack does nothing.
        if (stack_.size() < kMaxShapeStackDepth) stack_.push_back(current_);
        return;
      case 6:
        if (stack_.empty()) return;
        current_ = stack_.back();
        stack_.pop_back();
        return;
      case 7:
        if (!fits(2)) return;
        subshape(little_u16(bytes_ + pos_));
        pos_ += 2;
        return;
      case 9:
        run_list(2, &ShapeProgram::displace);
        return;
      case 10:
        octant_arc();
        return;
      case 11:
        if (fits(5)) fractional_arc();
        return;
      case 12:
        if (fits(3)) bulge_step();
        return;
      case 13:
        run_list(3, &ShapeProgram::bulge_step);
        return;
      default:
        skip_operands(code);
        return;
    }
  }

  void skip_operands(std::uint8_t code) {
    // From 128, two operand bytes are skipped; from 32 to 126, one; otherwise none. When too few
    // bytes remain, none are skipped.
    const std::size_t count = code >= 128 ? 2 : (code >= 32 && code <= 126 ? 1 : 0);
    if (fits(count)) pos_ += count;
  }

  void rescale(std::uint8_t code) {
    const auto value = static_cast<std::int16_t>(little_u16(bytes_ + pos_));
    pos_ += 2;
    // Code 4 multiplies, held to ±1e6, and code 3 divides, ignoring zero. From 1, code 4 with 3
    // gives 3, then code 3 with 2 gives 1.5. A negative value reverses later moves.
    if (code == 4) {
      scale_ = std::clamp(scale_ * value, -kMaxShapeScale, kMaxShapeScale);
    } else if (value != 0) {
      scale_ /= value;
    }
  }

  // Operand groups of `width` bytes until an all-zero group or the end.
  void run_list(std::size_t width, void (ShapeProgram::*apply)()) {
    // Each group takes a step. The all-zero group that ends the list is consumed and draws
    // nothing.
    while (fits(width) && take_step()) {
      if (std::all_of(bytes_ + pos_, bytes_ + pos_ + width,
                      [](std::uint8_t b) { return b == 0; })) {
        pos_ += width;
        return;
      }
      (this->*apply)();
    }
  }

  Point3f moved(std::int8_t dx, std::int8_t dy) const {
    return {current_.x + dx * scale_, current_.y + dy * scale_, 0.0f};
  }

  // dx, dy: moves, drawing with the pen down.
  void displace() {
    const Point3f to = moved(operand(0), operand(1));
    pos_ += 2;
    segment(current_, to);
    current_ = to;
  }

  // dx, dy, bulge: moves, drawing a bulge arc or a segment with the pen down.
  void bulge_step() {
    const Point3f from = current_;
    const Point3f to = moved(operand(0), operand(1));
    const std::int8_t bulge = operand(2);
    pos_ += 3;
    // The move comes first; when the pen is up or a curve lacks room, only the position changes.
    current_ = to;
    if (bulge == 0) {
      segment(from, to);
    } else if (pen_down_ && room(2 * kBulgeSegments)) {
      tessellate_bulge_arc(points_, from, to, bulge, kBulgeSegments);
    }
  }

  void segment(const Point3f& from, const Point3f& to) {
    if (!pen_down_ || !room(2)) return;
    if (std::hypot(to.x - from.x, to.y - from.y) < kMinSegmentLength) return;
    // One marker per segment, the index of its first point reduced to a byte: with 300 points
    // held, 44.
    markers_.push_back(static_cast<std::uint8_t>(points_.size() % 256));
    points_.push_back(from);
    points_.push_back(to);
  }

  // b, r and, when b has bit 0x08, start and end offsets.
  void octant_arc() {
    // With fewer than three bytes left, one is consumed if any remains and nothing is drawn.
    if (!fits(3)) {
      if (fits(1)) ++pos_;
      return;
    }
    const std::uint8_t octant = bytes_[pos_];
    const auto radius = static_cast<std::int16_t>(little_u16(bytes_ + pos_ + 1));
    pos_ += 3;
    if (radius <= 0) return;
    // The low three bits pick a 45-degree octant: 0x02 runs from pi/2 to 3pi/4. A radius of zero
    // or less draws nothing.
    double start = (octant & 7) * kPi / 4;
    double end = start + kPi / 4;
    // Offsets count pi/256 each; when they are missing, the arc is not drawn.
    if (octant & 0x08) {
      if (!fits(2)) return;
      start += operand(0) * kPi / 256;
      end += operand(1) * kPi / 256;
      pos_ += 2;
    }
    arc(radius, start, end);
  }

  // Start, end, radius (high byte first), direction.
  void fractional_arc() {
    double start = operand(0) * kPi / 256;
    double end = operand(1) * kPi / 256;
    const std::int16_t radius = big_i16(bytes_ + pos_ + 2);
    // A negative direction byte negates both angles, so the sweep runs the other way round.
    const bool clockwise = operand(4) < 0;
    pos_ += 5;
    if (radius <= 0) return;
    arc(radius, clockwise ? -start : start, clockwise ? -end : end);
  }

  // Steps around the current point; the first segment starts at the centre.
  // Without points to draw only the last step is taken, to reach the end.
  void arc(std::int16_t radius, double start, double end) {
    // Radius 40 gives 10 steps, with step k at k/10 of the sweep. Room is checked at every step;
    // once it is full, the remaining steps only move the current point.
    const std::int32_t steps = std::clamp(radius / 4, kMinArcSteps, kMaxArcSteps);
    const Point3f centre = current_;
    for (std::int32_t k = pen_down_ && room(2) ? 1 : steps; k <= steps && take_step(); ++k) {
      const double angle = start + (end - start) * k / steps;
      const Point3f next{static_cast<float>(centre.x + radius * std::cos(angle)),
                         static_cast<float>(centre.y + radius * std::sin(angle)), 0.0f};
      if (pen_down_ && room(2)) {
        points_.push_back(current_);
        points_.push_back(next);
      }
      current_ = next;
    }
  }

  // Copies an earlier glyph's points, moved to the current point.
  void subshape(std::uint16_t code) {
    // Only glyphs already in the font can be copied. In every case the current point stays put.
    if (font_ == nullptr) return;
    const auto found = font_->glyphs.find(code);
    if (found == font_->glyphs.end()) return;
    const ShxGlyph& source = found->second;
    std::uint8_t had = points_.empty() ? 0 : 1;
    // Copying stops at max_points and takes no steps.
    for (std::size_t k = 0; k < source.points.size() && room(1); ++k) {
      const Point3f& p = source.points[k];
      points_.push_back({current_.x + p.x, current_.y + p.y, 0.0f});
      if (k < source.segment_markers.size()) {
        markers_.push_back(source.segment_markers[k] == 1 ? 1 : had);
      } else {
        markers_.push_back(had);
        had = 0;
      }
    }
  }

  const std::uint8_t* bytes_;
  std::size_t length_;
  std::vector<Point3f>& points_;
  std::vector<std::uint8_t>& markers_;
  const ShxFont* font_;
  std::size_t max_points_;
  std::size_t& steps_left_;
  bool cut_ = false;  // the steps ran out
  std::size_t pos_ = 0;
  Point3f current_;
  bool pen_down_ = false;
  float scale_ = 1.0f;
  std::vector<Point3f> stack_;
};

Point3f bezier(const Point3f& p, const Point3f& k, const Point3f& q, float t) {
  const float u = 1.0f - t;
  return {u * u * p.x + 2 * u * t * k.x + t * t * q.x, u * u * p.y + 2 * u * t * k.y + t * t * q.y,
          0.0f};
}

}  // namespace

bool run_shape_codes(const std::uint8_t* bytes, std::size_t length, std::vector<Point3f>& points,
                     std::vector<std::uint8_t>& segment_markers, const ShxFont* font,
                     std::size_t max_points, std::size_t& steps_left) {
  // Each call starts fresh: pen up, scale 1, empty stack, first byte.
  return ShapeProgram(bytes, length, points, segment_markers, font, max_points, steps_left).run();
}

void tessellate_bulge_arc(std::vector<Point3f>& points, const Point3f& start, const Point3f& end,
                          float bulge, std::int32_t segments) {
  // Near-zero bulges give one straight pair; chords shorter than 0.01 give nothing.
  if (std::fabs(bulge) < 0.0001f) {
    points.push_back(start);
    points.push_back(end);
    return;
  }
  const float dx = end.x - start.x;
  const float dy = end.y - start.y;
  const float squared = dx * dx + dy * dy;
  if (squared < 0.0001f) return;
  const float chord = std::sqrt(squared);
  // The control point stands off the chord's midpoint by height, to the left of start-to-end for
  // positive bulges. From (0,0) to (10,0) with bulge 127, height is 10 and control is (5,10), and
  // the curve at t = 0.5 reaches y = 5, half the chord.
  const float height = chord * bulge / 127.0f;
  const Point3f control{(start.x + end.x) / 2 - height * dy / chord,
                        (start.y + end.y) / 2 + height * dx / chord, 0.0f};
  const std::int32_t count = std::max(segments, 1);
  // Each pair repeats the previous pair's end, so count pairs take 2 * count points.
  for (std::int32_t k = 1; k <= count; ++k) {
    points.push_back(bezier(start, control, end, static_cast<float>(k - 1) / count));
    points.push_back(bezier(start, control, end, static_cast<float>(k) / count));
  }
}

}  // namespace cad
