/*
 * Makes random hex tokens and compares them by collecting differences over the whole expected
 * text, without stopping at the first.
 */
#include "server/access/access_token.h"

#include <exception>
#include <random>

namespace tessan::server {

bool makeAccessToken(std::string* token, std::string* error) {
    static const char kHex[] = "0123456789abcdef";
    try {
        std::random_device source;
        token->clear();
        for (int word = 0; word < 8; ++word) {
            const unsigned bits = source();  // 32 random bits
            // Takes the highest four bits first, so 0xA0000001 gives a0000001; eight words make 64
            // digits.
            for (int shift = 28; shift >= 0; shift -= 4) token->push_back(kHex[(bits >> shift) & 0xF]);
        }
        return true;
    } catch (const std::exception& failure) {
        *error = std::string(__FILE__) + ":" + std::to_string(__LINE__) +
                 ": no random source for the access token: " + failure.what();
        return false;
    }
}

bool sameToken(std::string_view given, std::string_view expected) {
    // Recorded up front, so a longer text that merely begins with the token fails.
    unsigned difference = given.size() == expected.size() ? 0u : 1u;
    for (size_t i = 0; i < expected.size(); ++i) {
        const char g = i < given.size() ? given[i] : '\0';
        difference |= static_cast<unsigned char>(g ^ expected[i]);
    }
    // An empty expected token matches nothing, even an empty one.
    return difference == 0 && !expected.empty();
}

}  // namespace tessan::server
