/*
 * Passes samples from the caller to the history at once and to a worker thread through a queue,
 * which the worker swaps out and writes in batches. The mutex guards the queue, counters and flags
 * but is not held during disk work. Two running counts let a flush wait for its samples.
 */
#include "platform/trend/TrendRecorder.h"

#include <exception>
#include <map>

namespace dravon38::trend {

TrendRecorder::TrendRecorder(std::shared_ptr<TrendHistory> history, Options options, Report report)
    : history_(std::move(history)), options_(std::move(options)), report_(std::move(report))
{
    options_.file.mode = TrendFile::Mode::Record;
    // Started last, because run() uses the other members at once.
    thread_ = std::thread([this] { run(); });
}

TrendRecorder::~TrendRecorder()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TrendRecorder::record(const std::string& machine, const TrendSample& sample)
{
    if (!history_->add(machine, sample))
        return;
    std::lock_guard lock(mutex_);
    ++queuedCount_;
    // A sample that is not queued counts as written too, or flush would wait for it forever.
    if (failed_ || options_.path.empty() || queue_.size() >= options_.queueLimit) {
        ++writtenCount_;
        return;
    }
    queue_.emplace_back(machine, sample);
}

void TrendRecorder::flush()
{
    std::unique_lock lock(mutex_);
    const std::uint64_t target = queuedCount_;
    flushing_ = true;
    wake_.notify_all();
    // Waiting for opened_ or failed_ matters even with nothing recorded, since the old samples are
    // in the history only then.
    written_.wait(lock, [&] { return (opened_ || failed_) && writtenCount_ >= target; });
    flushing_ = false;
}

bool TrendRecorder::memoryOnly() const
{
    std::lock_guard lock(mutex_);
    return failed_ || options_.path.empty();
}

void TrendRecorder::write(std::vector<MachineSample>& batch)
{
    // file_ is used on the worker thread alone, so it needs no lock.
    if (batch.empty() || !file_)
        return;
    try {
        file_->append(batch);
    } catch (const PlatformError& e) {
        // The disk refused: the history goes on in memory; the file keeps what it has.
        report_(e);
        file_.reset();
        std::lock_guard lock(mutex_);
        failed_ = true;
    }
}

void TrendRecorder::run()
{
    if (!options_.path.empty()) {
        try {
            file_ = std::make_unique<TrendFile>(options_.path, options_.file);
            for (const std::string& machine : file_->machines())
                history_->prepend(machine, file_->samples(machine, INT64_MIN, INT64_MAX));
        } catch (const PlatformError& e) {
            report_(e);
            file_.reset();
        } catch (const std::exception& e) {
            report_(PlatformError(trendError::CannotOpen, e.what(), "Trend"));
            file_.reset();
        }
    }
    {
        std::lock_guard lock(mutex_);
        opened_ = true;
        // Samples queued while the file was being opened can no longer be written, so they are
        // counted off and dropped.
        failed_ = !file_ && !options_.path.empty();
        if (failed_) {
            writtenCount_ += queue_.size();
            queue_.clear();
        }
    }
    written_.notify_all();

    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, options_.batch, [&] { return stop_ || (flushing_ && !queue_.empty()); });
        std::vector<MachineSample> batch;
        batch.swap(queue_);
        const bool stopping = stop_;
        // write() locks the mutex itself when it fails, so it must be free here; record() can also
        // go on queueing meanwhile.
        lock.unlock();
        write(batch);
        lock.lock();
        writtenCount_ += batch.size();
        written_.notify_all();
        // stopping was read before the write. If the stop comes during it, the next round does not
        // wait, takes the rest and ends.
        if (stopping && queue_.empty())
            return;
    }
}

} // namespace dravon38::trend
