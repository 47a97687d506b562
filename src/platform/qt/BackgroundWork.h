#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace dravon38::qt {

namespace detail {
// Runs work on a thread of Qt's global pool, then finished on the thread of
// context once work has ended, unless context is gone by then. Neither may throw.
void startInPool(QObject* context, std::function<void()> work, std::function<void()> finished);
} // namespace detail

// Runs work off the screen's thread (on a thread of Qt's global pool) and
// then done on context's thread with work's result, or with the failure it
// threw (the result then default-made). When context is destroyed before work
// ends, done never runs and the result is dropped off the screen's thread:
// work keeps alive what it uses and touches nothing that context owns.
// Returns at once. done must not throw (it runs in Qt's event loop).
template <class T>
void runInBackground(QObject* context, std::function<T()> work, std::function<void(T, std::exception_ptr)> done)
{
    // The result crosses the threads under a lock of its own.
    struct Outcome {
        std::mutex mutex;
        std::optional<T> value;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    detail::startInPool(
        context,
        [outcome, work = std::move(work)] {
            std::optional<T> value;
            std::exception_ptr failure;
            try {
                value.emplace(work());
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(outcome->mutex);
            outcome->value = std::move(value);
            outcome->failure = failure;
        },
        [outcome, done = std::move(done)] {
            std::optional<T> value;
            std::exception_ptr failure;
            {
                std::lock_guard lock(outcome->mutex);
                value = std::move(outcome->value);
                failure = outcome->failure;
            }
            done(value ? std::move(*value) : T{}, failure);
        });
}

} // namespace dravon38::qt
