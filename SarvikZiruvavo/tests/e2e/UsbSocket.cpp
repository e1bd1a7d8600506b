/*
 * Plugging in starts a pseudo-terminal module and points the socket's port at it by a symbolic
 * link; unplugging stops the module and removes that link.
 */
#include "UsbSocket.hpp"

#include "simmodule/Personality.hpp"

#include <QFile>

QString UsbSocket::port() const
{
    return m_folder.filePath(QStringLiteral("ttyUSB0"));
}

void UsbSocket::plugIn(const char* model)
{
    m_module = std::make_unique<simmodule::SimModule>(simmodule::Transport::Pty);
    simmodule::apply_personality(*m_module, simmodule::personality(model), 20.0);
    QFile::link(QString::fromStdString(m_module->pty_path()), port());
}

void UsbSocket::unplug()
{
    m_module->stop();
    QFile::remove(port());
}
