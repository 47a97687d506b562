/*
 * Turns SIGINT and SIGTERM into an ordinary quit of the Qt event loop. block() has to run first,
 * since a signal descriptor delivers only signals that are blocked; the constructor then opens the
 * descriptor, and a notifier calls take() when it becomes readable.
 */
#include "StopSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace dravon38::panel {

namespace {

sigset_t stopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void StopSignals::block()
{
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignals::StopSignals(QObject* parent) : QObject(parent)
{
    const sigset_t set = stopSet();
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        // Without a descriptor the signals end the panel as they would anyway.
        std::cerr << "dravon38-panel: no signal descriptor; SIGINT and SIGTERM end the panel at once\n";
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { take(); });
}

StopSignals::~StopSignals()
{
    // Deleted by hand, before the close: as a child it would otherwise go only in ~QObject, still
    // watching a closed descriptor.
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

void StopSignals::take()
{
    signalfd_siginfo info{};
    bool stop = false;
    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        stop = stop || info.ssi_signo == SIGINT || info.ssi_signo == SIGTERM;
    if (stop) {
        // quit() has no effect before exec() runs, so main tests this flag first.
        arrived_ = true;
        QCoreApplication::quit();
    }
}

} // namespace dravon38::panel
