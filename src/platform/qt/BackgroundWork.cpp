#include "platform/qt/BackgroundWork.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

namespace dravon38::qt::detail {

void startInPool(QObject* context, std::function<void()> work, std::function<void()> finished)
{
    // The watcher belongs to context: destroyed with it, it takes the
    // connection to finished along, and the end of work reaches nothing.
    auto promise = std::make_shared<QPromise<void>>();
    auto* watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, finished = std::move(finished)] {
        watcher->deleteLater();
        finished();
    });
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        work();
        promise->finish();
    });
}

} // namespace dravon38::qt::detail
