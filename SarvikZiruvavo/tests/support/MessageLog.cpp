#include "MessageLog.hpp"

#include <QMutexLocker>

namespace {

// Which log is current, and every use of it from the handler: a log that
// goes waits until a message another thread is handing it has landed.
QBasicMutex currentMutex;
MessageLog* current = nullptr;

} // namespace

MessageLog::MessageLog()
{
    {
        const QMutexLocker lock(&currentMutex);
        current = this;
    }
    m_previous = qInstallMessageHandler(&MessageLog::handler);
}

MessageLog::~MessageLog()
{
    qInstallMessageHandler(m_previous);
    const QMutexLocker lock(&currentMutex);
    current = nullptr;
}

void MessageLog::handler(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    QMutexLocker lock(&currentMutex);
    MessageLog* log = current;
    if (!log || type == QtFatalMsg) {
        // A fatal message must still reach the console before the abort.
        const QtMessageHandler previous = log ? log->m_previous : nullptr;
        lock.unlock();
        if (previous)
            previous(type, context, msg);
        return;
    }
    const QMutexLocker own(&log->m_mutex);
    log->m_messages.append(msg);
    if (type == QtWarningMsg || type == QtCriticalMsg)
        log->m_warnings.append(msg);
}

QStringList MessageLog::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

QStringList MessageLog::warnings() const
{
    QMutexLocker lock(&m_mutex);
    return m_warnings;
}

int MessageLog::count(const QString& prefix) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const QString& msg : m_messages)
        n += msg.startsWith(prefix) ? 1 : 0;
    return n;
}
