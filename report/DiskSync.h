#pragma once

#include <QFile>

namespace ostra {

// Pushes what the file holds to the disk: a full disk or a failing device shows here at the
// latest. False when it does not get there.
bool syncToDisk(QFile &file);

} // namespace ostra
