// The workbench's access token: 256 random bits as hex, shown once in the address the
// server prints, and compared in time that does not depend on where two tokens differ,
// so that another local user or page cannot find it a character at a time.
#ifndef TESSAN_SERVER_ACCESS_ACCESS_TOKEN_H
#define TESSAN_SERVER_ACCESS_ACCESS_TOKEN_H

#include <string>
#include <string_view>

namespace tessan::server {

// 64 hex digits from the system's random source (std::random_device, /dev/urandom on
// Linux); false with the message when it cannot be read.
bool makeAccessToken(std::string* token, std::string* error);

// Whether `given` is `expected`, looking at every character of `expected` whatever
// `given` holds.
bool sameToken(std::string_view given, std::string_view expected);

}  // namespace tessan::server

#endif
