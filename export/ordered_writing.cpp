#include "export/ordered_writing.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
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
#include "export/line_sink.h"
#include "export/member_budget.h"
#include "export/saturating_count.h"

namespace dwg {

namespace {

constexpr int kMaxThreads = 8;
// Fewer top-level entities than this are written on the calling thread.
constexpr std::size_t kMinParallelEntities = 4096;
// Lines formatted ahead of the writing.
constexpr std::size_t kPendingBytes = std::size_t{8} << 20;
// Line buffers hold twice the range bytes before they grow.
constexpr std::size_t kBufferRanges = 2;
constexpr std::size_t kMaxBudgetPieces = 64;

void write_top_level_entity(GeoJsonWriter& writer, std::int32_t index, std::int64_t member_writes) {
  writer.set_member_writes(member_writes);
  try {
    writer.write_entity(index, AffineTransform{}, 0, nullptr, false);
  } catch (const InvalidCoordinate&) {
    writer.add_skipped(1);
  }
}

void add_counts(FeatureCounts& counts, const GeoJsonWriter& writer) {
  add_saturating(counts.written, writer.features_written());
  add_saturating(counts.skipped, writer.skipped());
  add_saturating(counts.members_cut, writer.member_writes_cut());
}

// The processors this process may run on.
int available_processors() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  return static_cast<int>(std::thread::hardware_concurrency());
}

int thread_count(const WriteOptions& options, std::size_t entities) {
  if (options.threads > 0) return options.threads;
  if (entities < kMinParallelEntities) return 1;
  return std::clamp(available_processors(), 1, kMaxThreads);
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
  OrderedWriting(const cad::SceneGraph& graph, std::shared_ptr<const BlockMembers> block_members,
                 std::span<const std::int32_t> top, const MemberWriteCut& cut,
                 const WriteOptions& options, int threads)
      : graph_(graph),
        block_members_(std::move(block_members)),
        top_(top),
        cut_(cut),
        range_entities_(std::max<std::size_t>(options.range_entities, 1)),
        range_bytes_(options.range_bytes),
        range_count_((top.size() + range_entities_ - 1) / range_entities_),
        threads_(threads),
        budget_(std::max(kPendingBytes, range_bytes_)) {}

  FeatureCounts run(std::ostream& out);

 private:
  struct RangeOutput {
    std::vector<std::string> pieces;
    bool last = false;         // the pieces end the range
    std::exception_ptr error;  // raised after the pieces, ending the writing
  };

  // A worker's buffer, handed on when full and at the end of its range.
  class RangeSink : public LineSink {
   public:
    RangeSink(OrderedWriting& owner, std::size_t limit) : LineSink(limit), owner_(owner) {}
    void drain() override { owner_.hand_over(range, lines_, false, nullptr); }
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
  void hand_over(std::size_t range, std::string& lines, bool last, std::exception_ptr error);
  // Writes the ready pieces in order while no other worker does.
  void write_ready(std::unique_lock<std::mutex>& lock);
  void write_pieces(RangeOutput& output);
  void stop(std::exception_ptr failure);

  const cad::SceneGraph& graph_;
  std::shared_ptr<const BlockMembers> block_members_;
  std::span<const std::int32_t> top_;
  MemberWriteCut cut_;
  std::size_t range_entities_;
  std::size_t range_bytes_;
  std::size_t range_count_;
  int threads_;
  std::size_t budget_;
  std::ostream* out_ = nullptr;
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

void OrderedWriting::hand_over(std::size_t range, std::string& lines, bool last,
                               std::exception_ptr error) {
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
  output.pieces.push_back(std::move(lines));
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
    for (const std::string& piece : output.pieces) pending_bytes_ -= piece.size();
    wake_waiters();
    lock.unlock();
    write_pieces(output);
    lock.lock();
    for (std::string& piece : output.pieces) {
      if (spare_.size() < spare_limit_ && piece.capacity() <= kBufferRanges * range_bytes_) {
        spare_.push_back(std::move(piece));
      }
    }
  }
  writing_ = false;
}

void OrderedWriting::write_pieces(RangeOutput& output) {
  try {
    for (std::string& piece : output.pieces) {
      write_lines(*out_, piece);
      piece.clear();
    }
    if (output.error) std::rethrow_exception(output.error);
  } catch (...) {
    stop(std::current_exception());
  }
}

void OrderedWriting::format_range(GeoJsonWriter& writer, RangeSink& sink) {
  const std::size_t begin = sink.range * range_entities_;
  const std::size_t end = std::min(begin + range_entities_, top_.size());
  std::string& lines = sink.lines();
  try {
    for (std::size_t i = begin; i < end; ++i) {
      write_top_level_entity(writer, top_[i], cut_.allowance_of(i));
    }
  } catch (const WritingStopped&) {
    throw;
  } catch (...) {
    // The lines before the entity are written, then the error ends the writing.
    hand_over(sink.range, lines, true, std::current_exception());
    throw WritingStopped{};
  }
  hand_over(sink.range, lines, true, nullptr);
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

FeatureCounts OrderedWriting::run(std::ostream& out) {
  out_ = &out;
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
    writers.push_back(std::make_unique<GeoJsonWriter>(graph_, *sinks.back(), block_members_));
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

FeatureCounts write_with_cut(const cad::SceneGraph& graph,
                             std::shared_ptr<const BlockMembers> block_members,
                             std::span<const std::int32_t> top, const MemberWriteCut& cut,
                             std::ostream& out, const WriteOptions& options) {
  const int threads = thread_count(options, top.size());
  if (threads > 1) {
    return OrderedWriting(graph, std::move(block_members), top, cut, options, threads).run(out);
  }
  StreamLineSink sink(out, options.range_bytes);
  GeoJsonWriter writer(graph, sink, std::move(block_members));
  for (std::size_t i = 0; i < top.size(); ++i) {
    write_top_level_entity(writer, top[i], cut.allowance_of(i));
  }
  sink.drain();
  FeatureCounts counts;
  add_counts(counts, writer);
  return counts;
}

}  // namespace

FeatureCounts write_top_level(const cad::SceneGraph& graph,
                              std::shared_ptr<const BlockMembers> block_members,
                              std::span<const std::int32_t> top, std::ostream& out,
                              const WriteOptions& options) {
  const std::int64_t budget = member_write_budget(graph);
  const MemberWriteCut cut = find_member_write_cut(graph, block_members, top, budget);
  const FeatureCounts counts =
      write_with_cut(graph, std::move(block_members), top, cut, out, options);
  if (counts.members_cut > 0) {
    debug_log("[DWG] export: inserts bounded to %lld member writes, %d more skipped\n",
              static_cast<long long>(budget), counts.members_cut);
  }
  return counts;
}

}  // namespace dwg
