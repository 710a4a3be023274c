#pragma once
// A pseudo-terminal standing in for a serial line: the program under test opens the serial end
// like any port; whoever holds this object writes to the line through the master side.

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ostra {

class PseudoTerminal
{
public:
    PseudoTerminal(); // throws Error
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    int masterFd() const { return m_master; }

    // The path of the serial end, e.g. /dev/pts/4.
    const std::string &serialPath() const { return m_serialPath; }

    // Writes everything, waiting while the listener's queue is full.
    void write(std::string_view bytes);

    // True while somebody holds the serial end open.
    bool listenerPresent() const;

    // Waits until a listener has opened the serial end.
    bool waitForListener(std::chrono::milliseconds timeout) const;

    // Waits until the listener has read everything written, or has gone. False on timeout.
    bool waitUntilDrained(std::chrono::milliseconds timeout) const;

    // Closes the master side: to the listener the device has gone away.
    void close();

private:
    int m_master = -1;
    // A second hold on the serial end, taken while the listener has it open, to see how much of
    // what was written it has not read yet (-1 where that is not allowed).
    mutable int m_watch = -1;
    std::string m_serialPath;
};

// Makes `target` Com `port` for the current user: the link "comN" in the settings folder.
// An existing link is replaced (returns true then); anything else there is an error.
bool linkComPort(int port, const std::string &target);

} // namespace ostra
