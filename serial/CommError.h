#pragma once

#include <QString>
#include <stdexcept>

namespace ostra {

// A failure of the serial port or its settings, with a message for the operator.
class CommError : public std::runtime_error
{
public:
    explicit CommError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace ostra
