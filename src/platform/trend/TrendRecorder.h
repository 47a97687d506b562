#pragma once

#include "platform/PlatformError.h"
#include "platform/trend/TrendFile.h"
#include "platform/trend/TrendHistory.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dravon38::trend {

// Records the screen's samples into the history at once and into the trend
// file in batches, on a thread of its own: the screen's thread only copies a
// sample into memory and never waits for the disk. The file is opened on that
// thread too, after which what it held is put in front of the history, so a
// restarted panel shows the hours before. A file that cannot be opened or
// written is reported once and the history goes on in memory alone.
class TrendRecorder {
public:
    struct Options {
        std::string path;                      // the trend file; empty: memory only
        TrendFile::Options file;               // its limit and span (mode Record)
        std::chrono::milliseconds batch{5000}; // how often the queued samples are written
        std::size_t queueLimit = 20'000;       // samples queued beyond this (a stuck disk) are dropped
    };
    // Called on the recorder's thread with each failure of the file; must not throw.
    using Report = std::function<void(const PlatformError&)>;

    TrendRecorder(std::shared_ptr<TrendHistory> history, Options options, Report report);
    TrendRecorder(const TrendRecorder&) = delete;
    TrendRecorder& operator=(const TrendRecorder&) = delete;
    // Writes what is queued, then ends its thread.
    ~TrendRecorder();

    // Screen's thread: the sample of machine into the history, and queued for the file.
    void record(const std::string& machine, const TrendSample& sample);
    // Waits until the file is open (or failed) and everything recorded before the call is written.
    void flush();
    // The file could not be opened or written: the history is in memory alone.
    bool memoryOnly() const;

    const std::shared_ptr<TrendHistory>& history() const noexcept { return history_; }

private:
    void run();
    void write(std::vector<MachineSample>& batch);

    std::shared_ptr<TrendHistory> history_;
    Options options_;
    Report report_;
    std::unique_ptr<TrendFile> file_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::vector<MachineSample> queue_;
    std::uint64_t queuedCount_ = 0;  // samples handed over so far
    std::uint64_t writtenCount_ = 0; // of those, the ones written (or dropped)
    bool opened_ = false;
    bool failed_ = false;
    bool flushing_ = false;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace dravon38::trend
