#pragma once
// "About Ostra12": which program this is (version, build day, the SHA-256 of its own file), so
// that the office can check the program on a desk is the one it installed.

class QWidget;

namespace ostra {

// The box, modal over `parent`.
void showAboutBox(QWidget *parent);

} // namespace ostra
