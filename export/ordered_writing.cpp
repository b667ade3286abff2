#include "export/ordered_writing.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "dwg/bits/debug_log.h"
#include "export/coordinate_format.h"
#include "export/geojson_writer.h"
#include "export/line_sink.h"
#include "export/member_budget.h"
#include "export/saturating_count.h"

namespace dwg {

namespace {

constexpr int kMaxThreads = 8;
// The most top-level entities written before the workers are chosen.
constexpr std::size_t kProbeEntities = 4096;
// Lines formatted ahead of the writing.
constexpr std::size_t kPendingBytes = std::size_t{8} << 20;
// Line buffers hold twice the range bytes before they grow.
constexpr std::size_t kBufferRanges = 2;
constexpr std::size_t kMaxBudgetPieces = 64;

void write_top_level_entity(GeoJsonWriter& writer, std::int32_t index, std::int64_t work) {
  writer.set_insert_work(work);
  try {
    writer.write_entity(index, AffineTransform{}, 0, nullptr, false);
  } catch (const InvalidCoordinate&) {
    writer.add_skipped(1);
  }
}

// What the writers made themselves, written or not.
void add_counts(FeatureCounts& counts, const GeoJsonWriter& writer) {
  add_saturating(counts.written, writer.features_written());
  add_saturating(counts.skipped, writer.skipped());
  counts.entities_visited += writer.entities_visited();
}

// The processors this process may run on.
int available_processors() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  return static_cast<int>(std::thread::hardware_concurrency());
}

// The workers worth starting for the rest of the top-level entities, judged
// by the bytes the first ones wrote.
int workers_for(const WriteOptions& options, std::uint64_t probe_bytes, std::size_t probed,
                std::size_t rest) {
  const double rest_bytes = static_cast<double>(probe_bytes) /
                            static_cast<double>(std::max<std::size_t>(probed, 1)) *
                            static_cast<double>(rest);
  const double wanted =
      rest_bytes / static_cast<double>(std::max<std::uint64_t>(options.bytes_per_worker, 1));
  const int limit = std::clamp(available_processors(), 1, kMaxThreads);
  return wanted >= limit ? limit : std::max(1, static_cast<int>(wanted));
}

// Thrown inside a worker when the writing has stopped.
struct WritingStopped {};

// Ranges of top-level entities formatted by workers (the calling thread among
// them), each range in pieces of about the range bytes. The pieces are written
// in range order by whichever worker finds the next ones ready and no other
// worker writing. Workers wait while the pieces not yet written exceed their
// budget, except for the range to be written next, which always goes on.
class OrderedWriting {
 public:
  OrderedWriting(const cad::SceneGraph& graph, std::shared_ptr<const WriteCounts> counts,
                 std::span<const std::int32_t> top, const InsertWorkCut& cut,
                 const WriteOptions& options, int threads)
      : graph_(graph),
        counts_(std::move(counts)),
        top_(top),
        cut_(cut),
        range_entities_(std::max<std::size_t>(options.range_entities, 1)),
        range_bytes_(options.range_bytes),
        range_count_((top.size() + range_entities_ - 1) / range_entities_),
        threads_(threads),
        budget_(std::max(kPendingBytes, range_bytes_)) {}

  FeatureCounts run(BoundedOutput& output);

 private:
  // A block for BoundedOutput::write.
  struct Piece {
    std::string lines;
    std::int64_t count = 0;
    std::uint64_t opens = 0;
  };
  struct RangeOutput {
    std::vector<Piece> pieces;
    bool last = false;         // the pieces end the range
    std::exception_ptr error;  // raised after the pieces, ending the writing
  };

  // A worker's buffer, handed on when full and at the end of its range.
  class RangeSink : public LineSink {
   public:
    RangeSink(OrderedWriting& owner, std::size_t limit)
        : LineSink(limit, owner.output_->budget()), owner_(owner) {}
    void drain() override { hand_over(false, nullptr); }
    void hand_over(bool last, std::exception_ptr error) {
      owner_.hand_over(range, lines_, line_count_, opens_, last, std::move(error));
      line_count_ = 0;
      opens_ = 0;
    }
    std::size_t range = 0;

   private:
    OrderedWriting& owner_;
  };

  // A worker waiting to hand over a piece of its range.
  struct Waiter {
    std::size_t range;
    std::condition_variable wake;
  };

  bool may_hand_over(std::size_t range) const {
    return stopped_ || range == next_written_ || pending_bytes_ < budget_;
  }
  // Wakes the waiter of the range to be written next, and the one of the
  // lowest range when the budget has room: one wake for each that can go on.
  void wake_waiters();

  void work(GeoJsonWriter& writer, RangeSink& sink);
  void format_range(GeoJsonWriter& writer, RangeSink& sink);
  // Takes a piece (see Piece) and gives `lines` a buffer for the next one.
  void hand_over(std::size_t range, std::string& lines, std::int64_t count, std::uint64_t opens,
                 bool last, std::exception_ptr error);
  // Writes the ready pieces in order while no other worker does.
  void write_ready(std::unique_lock<std::mutex>& lock);
  void write_pieces(RangeOutput& output);
  void stop(std::exception_ptr failure);

  const cad::SceneGraph& graph_;
  std::shared_ptr<const WriteCounts> counts_;
  std::span<const std::int32_t> top_;
  InsertWorkCut cut_;
  std::size_t range_entities_;
  std::size_t range_bytes_;
  std::size_t range_count_;
  int threads_;
  std::size_t budget_;
  BoundedOutput* output_ = nullptr;
  std::atomic<std::size_t> next_range_{0};

  std::mutex mutex_;
  std::vector<Waiter*> waiting_;
  std::map<std::size_t, RangeOutput> pending_;
  std::size_t pending_bytes_ = 0;
  std::size_t next_written_ = 0;  // the range to be written next
  bool writing_ = false;
  // Buffers made by the calling thread, passed between the workers: memory a
  // worker thread allocates stays with its thread's heap after the call.
  std::vector<std::string> spare_;
  std::size_t spare_limit_ = 0;
  bool stopped_ = false;
  std::exception_ptr failure_;
};

void OrderedWriting::hand_over(std::size_t range, std::string& lines, std::int64_t count,
                               std::uint64_t opens, bool last, std::exception_ptr error) {
  std::unique_lock lock(mutex_);
  if (!may_hand_over(range)) {
    Waiter waiter{range, {}};
    waiting_.push_back(&waiter);
    waiter.wake.wait(lock, [&] { return may_hand_over(range); });
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &waiter));
  }
  if (stopped_) throw WritingStopped{};
  RangeOutput& output = pending_[range];
  pending_bytes_ += lines.size();
  output.pieces.push_back({std::move(lines), count, opens});
  output.last = last;
  output.error = std::move(error);
  lines.clear();
  if (!spare_.empty()) {
    lines.swap(spare_.back());
    spare_.pop_back();
  }
  if (range == next_written_) write_ready(lock);
  wake_waiters();
}

void OrderedWriting::wake_waiters() {
  Waiter* lowest = nullptr;
  for (Waiter* waiter : waiting_) {
    if (stopped_ || waiter->range == next_written_) {
      waiter->wake.notify_one();
    } else if (pending_bytes_ < budget_ && (lowest == nullptr || waiter->range < lowest->range)) {
      lowest = waiter;
    }
  }
  if (lowest != nullptr) lowest->wake.notify_one();
}

void OrderedWriting::write_ready(std::unique_lock<std::mutex>& lock) {
  if (writing_) return;
  writing_ = true;
  for (;;) {
    const auto found = pending_.find(next_written_);
    if (stopped_ || found == pending_.end() || found->second.pieces.empty()) break;
    RangeOutput output = std::move(found->second);
    if (output.last) {
      pending_.erase(found);
      ++next_written_;
    } else {
      found->second = RangeOutput{};
    }
    for (const Piece& piece : output.pieces) pending_bytes_ -= piece.lines.size();
    wake_waiters();
    lock.unlock();
    write_pieces(output);
    lock.lock();
    for (Piece& piece : output.pieces) {
      if (spare_.size() < spare_limit_ && piece.lines.capacity() <= kBufferRanges * range_bytes_) {
        spare_.push_back(std::move(piece.lines));
      }
    }
  }
  writing_ = false;
}

void OrderedWriting::write_pieces(RangeOutput& output) {
  try {
    for (Piece& piece : output.pieces) {
      // Once the output is cut, the writing ends without a failure.
      if (!output_->write(piece.lines, piece.count, piece.opens)) {
        stop(nullptr);
        return;
      }
      piece.lines.clear();
    }
    if (output.error) std::rethrow_exception(output.error);
  } catch (...) {
    stop(std::current_exception());
  }
}

void OrderedWriting::format_range(GeoJsonWriter& writer, RangeSink& sink) {
  const std::size_t begin = sink.range * range_entities_;
  const std::size_t end = std::min(begin + range_entities_, top_.size());
  try {
    for (std::size_t i = begin; i < end; ++i) {
      write_top_level_entity(writer, top_[i], cut_.allowance_of(i));
    }
  } catch (const WritingStopped&) {
    throw;
  } catch (...) {
    // The lines before the entity are written, then the error ends the writing.
    sink.hand_over(true, std::current_exception());
    throw WritingStopped{};
  }
  sink.hand_over(true, nullptr);
}

void OrderedWriting::work(GeoJsonWriter& writer, RangeSink& sink) {
  try {
    for (;;) {
      sink.range = next_range_.fetch_add(1);
      if (sink.range >= range_count_) return;
      format_range(writer, sink);
    }
  } catch (const WritingStopped&) {
  } catch (...) {
    stop(std::current_exception());
  }
}

void OrderedWriting::stop(std::exception_ptr failure) {
  const std::lock_guard lock(mutex_);
  if (!failure_) failure_ = std::move(failure);
  stopped_ = true;
  wake_waiters();
}

FeatureCounts OrderedWriting::run(BoundedOutput& output) {
  output_ = &output;
  // Enough for the pieces the budget allows and one more per worker.
  spare_limit_ = std::min(budget_ / std::max<std::size_t>(range_bytes_, 1), kMaxBudgetPieces) +
                 static_cast<std::size_t>(threads_);
  spare_.resize(spare_limit_);
  for (std::string& buffer : spare_) buffer.reserve(kBufferRanges * range_bytes_);
  std::vector<std::unique_ptr<RangeSink>> sinks;
  std::vector<std::unique_ptr<GeoJsonWriter>> writers;
  for (int i = 0; i < threads_; ++i) {
    sinks.push_back(std::make_unique<RangeSink>(*this, range_bytes_));
    sinks.back()->lines().reserve(kBufferRanges * range_bytes_);
    writers.push_back(std::make_unique<GeoJsonWriter>(graph_, *sinks.back(), counts_));
  }
  std::vector<std::thread> workers;
  try {
    for (int i = 1; i < threads_; ++i) {
      workers.emplace_back(&OrderedWriting::work, this, std::ref(*writers[i]), std::ref(*sinks[i]));
    }
  } catch (...) {
    stop(std::current_exception());
  }
  work(*writers[0], *sinks[0]);
  for (std::thread& worker : workers) worker.join();
  if (failure_) std::rethrow_exception(failure_);
  FeatureCounts counts;
  for (const auto& writer : writers) add_counts(counts, *writer);
  return counts;
}

// On the calling thread, writes the top-level entities from `begin` until
// `end` or until the output holds `bytes` (the lines made included), and
// hands the lines on; returns where it stopped, and clears `open` once the
// output is cut.
std::size_t write_in_order(GeoJsonWriter& writer, StreamLineSink& sink, const BoundedOutput& output,
                           std::span<const std::int32_t> top, const InsertWorkCut& cut,
                           std::size_t begin, std::size_t end, std::uint64_t bytes, bool& open) {
  std::size_t i = begin;
  try {
    for (; i < end && output.bytes_written() + sink.lines().size() < bytes; ++i) {
      write_top_level_entity(writer, top[i], cut.allowance_of(i));
    }
    sink.drain();
  } catch (const OutputFull&) {
    open = false;
  }
  return i;
}

FeatureCounts write_with_cut(const cad::SceneGraph& graph,
                             std::shared_ptr<const WriteCounts> counts,
                             std::span<const std::int32_t> top, const InsertWorkCut& cut,
                             BoundedOutput& output, const WriteOptions& options) {
  if (options.threads > 1) {
    return OrderedWriting(graph, std::move(counts), top, cut, options, options.threads).run(output);
  }
  StreamLineSink sink(output, options.range_bytes);
  GeoJsonWriter writer(graph, sink, counts);
  bool open = true;
  std::size_t done = 0;
  int workers = 1;
  if (options.threads == 0) {
    done = write_in_order(writer, sink, output, top, cut, 0, std::min(top.size(), kProbeEntities),
                          options.probe_bytes, open);
    if (open && done < top.size()) {
      workers = workers_for(options, output.bytes_written(), done, top.size() - done);
    }
  }
  if (open && workers == 1) {
    write_in_order(writer, sink, output, top, cut, done, top.size(), BoundedOutput::kUnbounded,
                   open);
  }
  FeatureCounts made;
  add_counts(made, writer);
  if (!open || workers == 1) return made;
  const FeatureCounts others =
      OrderedWriting(graph, std::move(counts), top.subspan(done), cut.after(done), options, workers)
          .run(output);
  add_saturating(made.written, others.written);
  add_saturating(made.skipped, others.skipped);
  made.entities_visited += others.entities_visited;
  return made;
}

// Names the bounds that cut the writing.
void log_cuts(const TopLevelPlan& plan, std::int64_t work_budget, const FeatureCounts& made,
              const BoundedOutput& output, const FeatureCounts& counts) {
  if (output.cut()) {
    debug_log("[DWG] export: output bounded to %llu bytes, %d features written, %d skipped\n",
              static_cast<unsigned long long>(output.bytes_written()), counts.written,
              counts.skipped);
  } else if (plan.cut.entity < std::numeric_limits<std::size_t>::max()) {
    // All that was made was written: the rest was not made, the cut's but
    // for what a coordinate beyond float32 ended.
    const std::int64_t made_outcomes = std::int64_t{made.written} + made.skipped;
    debug_log("[DWG] export: inserts bounded to %lld units of work, %lld more skipped\n",
              static_cast<long long>(work_budget),
              static_cast<long long>(plan.outcomes - made_outcomes));
  }
}

}  // namespace

FeatureCounts write_top_level(const cad::SceneGraph& graph,
                              std::shared_ptr<const WriteCounts> counts,
                              std::span<const std::int32_t> top, std::ostream& out,
                              const WriteOptions& options) {
  const std::int64_t work_budget = insert_work_budget(graph);
  const TopLevelPlan plan = plan_top_level(*counts, top, work_budget);
  BoundedOutput output(out, options.output_bytes);
  const FeatureCounts made =
      write_with_cut(graph, std::move(counts), top, plan.cut, output, options);
  // Every outcome not written, whichever bound or failure kept it from the
  // output, is a skip.
  FeatureCounts result;
  result.written = clamped_count(output.lines_written());
  result.skipped = clamped_count(plan.outcomes - output.lines_written());
  result.entities_visited = made.entities_visited;
  log_cuts(plan, work_budget, made, output, result);
  return result;
}

}  // namespace dwg
