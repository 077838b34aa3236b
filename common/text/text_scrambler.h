// The reversible scrambler that keeps stored secrets from casual reading.
// It is not encryption. The same keystream is used by every program, so text
// written by the console is read back by the client viewer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv {

std::string ScrambleText(std::string_view text);

// Stored passwords are this marker followed by ScrambleText of the value; a
// value without it is an older file's clear text and is read as it is.
inline constexpr std::string_view kScrambledMarker = "scrambled:";

// nullopt when the text holds a character that is not an upper-case hex digit.
std::optional<std::string> UnscrambleText(std::string_view scrambled);
// -1 when a character is not one of 0-9 A-F.
int HexPairToByte(char high, char low);

}  // namespace zorv
