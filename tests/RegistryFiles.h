#pragma once
// Registry-export files the settings tests share.

#include <QByteArray>

namespace ostra::test {

// A file as a user might have it: our key with an extra value of a kind we do not use, a key of
// another program, an empty key, a default value and names that QSettings would misread.
inline const QByteArray kRichFile = "REGEDIT4\r\n"
                                    "\r\n"
                                    "[HKEY_CURRENT_USER\\Software\\Other/Program]\r\n"
                                    "@=\"default\"\r\n"
                                    "\"Blob\"=hex:01,02,03,\\\r\n"
                                    "  04,05\r\n"
                                    "\"a/b\"=\"slash \\\"quoted\\\" \\\\ back\"\r\n"
                                    "\r\n"
                                    "[HKEY_CURRENT_USER\\Software\\Velmo\\Empty]\r\n"
                                    "\r\n"
                                    "[HKEY_CURRENT_USER\\Software\\Velmo\\Ostra12]\r\n"
                                    "\"Baud\"=\"19200\"\r\n"
                                    "\"Extra\"=hex(2):41,00,00,00\r\n"
                                    "\"Port\"=dword:00000003\r\n";

} // namespace ostra::test
