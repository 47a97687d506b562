/*
 * Routes Qt's messages through the journal formatting to standard error, but only when standard
 * error is the journal; otherwise Qt's own handler stays in place.
 */
#include "JournalMessages.h"

#include "platform/files/JournalStream.h"

#include <QString>
#include <QtGlobal>

#include <iostream>

namespace dravon38::panel {

namespace {

void toJournal(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    const JournalPriority priority = type == QtDebugMsg || type == QtInfoMsg ? JournalPriority::Information
                                     : type == QtWarningMsg                  ? JournalPriority::Warning
                                                                             : JournalPriority::Error;
    // Flushed at once because Qt aborts the process after a fatal message has been handled.
    std::cerr << forStandardError(priority, message.toStdString() + '\n') << std::flush;
}

} // namespace

void journalQtMessages()
{
    if (standardErrorIsJournal())
        qInstallMessageHandler(toJournal);
}

} // namespace dravon38::panel
